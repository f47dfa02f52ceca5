// The real application object reporting errors: an abort shows nothing;
// every other error shows the box with the error icon, the start-up box as
// well; an error in FormCreate is reported and the window is made all the
// same, showing "RichEdit1". Boxes are read and closed while they are up.
#include "app/application.h"
#include "core/exceptions.h"
#include "tests/support/qt_print.h"
#include "tests/support/test_database.h"
#include "tests/support/test_design.h"
#include "ui/form1.h"
#include "ui/linux/qt_widgets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

app::TApplication* theApplication = nullptr;

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QRect frame;  // where it is on the screen
};

// Runs `action`; every box it shows is read and closed with OK.
std::vector<ShownBox> boxesShownBy(const std::function<void()>& action)
{
    std::vector<ShownBox> shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.push_back({box->windowTitle(), box->text(), box->icon(), box->frameGeometry()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(20);
    action();
    return shown;
}

// An object whose events raise an error, as a fault in the toolkit's own
// dispatch would.
class Raising final : public QObject {
public:
    explicit Raising(std::function<void()> raise) : m_raise(std::move(raise)) {}
    bool event(QEvent*) override
    {
        m_raise();
        return true;
    }

private:
    std::function<void()> m_raise;
};

class Application : public testing::Test {
protected:
    app::TApplication& application() { return *theApplication; }
};

TEST_F(Application, AnAbortInAHandlerOrAnEventShowsNoBox)
{
    auto db = testing_support::makeSqliteTestDatabase();
    db->createMessages();
    ui::TForm1 form(application(), testing_support::designFor(*db));
    EXPECT_TRUE(
        boxesShownBy([&] { form.dispatch([](core::TComponent*) { throw core::EAbort(); }, form.Button1); }).empty());
    Raising raising([] { throw core::EAbort(); });
    QEvent event(QEvent::User);
    EXPECT_TRUE(boxesShownBy([&] { QCoreApplication::sendEvent(&raising, &event); }).empty());
}

TEST_F(Application, OtherErrorsInAHandlerOrAnEventShowTheBoxWithTheErrorIcon)
{
    auto db = testing_support::makeSqliteTestDatabase();
    db->createMessages();
    ui::TForm1 form(application(), testing_support::designFor(*db));
    const std::vector<ShownBox> fromHandler = boxesShownBy(
        [&] { form.dispatch([](core::TComponent*) { throw core::EDatabaseError("refused"); }, form.Button1); });
    Raising raising([] { throw core::Exception("in dispatch"); });
    QEvent event(QEvent::User);
    const std::vector<ShownBox> fromEvent = boxesShownBy([&] { QCoreApplication::sendEvent(&raising, &event); });
    for (const auto& [shown, text] : {std::pair{fromHandler, "refused."}, std::pair{fromEvent, "in dispatch."}}) {
        ASSERT_EQ(shown.size(), 1u) << text;
        EXPECT_EQ(shown[0].title, QString::fromStdString(application().Title()));
        EXPECT_EQ(shown[0].text, QString::fromUtf8(text));
        EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    }
}

// An engine's message may repeat a value of any length from the shared
// table: the box shows its start, says how much more there is, and fits the
// screen, its OK button on it.
TEST_F(Application, ABoxForAMessageOfAnyLengthFitsTheScreen)
{
    auto db = testing_support::makeSqliteTestDatabase();
    db->createMessages();
    ui::TForm1 form(application(), testing_support::designFor(*db));
    std::string message = "refused: ";
    while (message.size() < 100000)
        message += "a value from the table ";
    const std::vector<ShownBox> shown = boxesShownBy(
        [&] { form.dispatch([&](core::TComponent*) { throw core::EDatabaseError(message); }, form.Button1); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("refused: a value from the table")));
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("more characters not shown)")))
        << shown[0].text.right(80).toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(shown[0].frame))
        << "the box is " << shown[0].frame.width() << "x" << shown[0].frame.height() << " on a screen of "
        << screen.width() << "x" << screen.height();
}

TEST_F(Application, TheStartUpBoxHasTheErrorIcon)
{
    int exitCode = 0;
    const std::vector<ShownBox> shown = boxesShownBy([&] {
        exitCode = application().ShowStartupError(std::make_exception_ptr(core::EOleException("no such table")));
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Application Error"));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("\nno such table.\n"))) << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(exitCode, 1);
}

// Through CreateForm and the design built into this test program, which
// names MULTIPLAYER_APP_TEST_DATABASE: a table without a "Message" column.
TEST_F(Application, AnErrorInFormCreateIsReportedAndTheWindowShowsRichEdit1)
{
    const std::filesystem::path path(MULTIPLAYER_APP_TEST_DATABASE);
    std::filesystem::create_directories(path.parent_path());
    auto db = testing_support::makeSqliteTestDatabaseAt(path.string());
    db->createTable("Messages", {"Username"});

    ui::TForm1* form = nullptr;
    const std::vector<ShownBox> shown = boxesShownBy([&] { form = application().CreateForm<ui::TForm1>(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QString::fromStdString(application().Title()));
    EXPECT_EQ(shown[0].text, QStringLiteral("ADOTable1: Field 'Message' not found."));
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(application().MainForm(), form);
    EXPECT_EQ(form->RichEdit1->text(), "RichEdit1");
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases happens at build time, where there may be no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // No X server: see tests/support/qt_test_main.cpp.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    app::TApplication application(argc, argv);
    theApplication = &application;
    return RUN_ALL_TESTS();
}
