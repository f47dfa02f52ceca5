// The main window as its stored design lays it out, and what its three
// handlers do to the window and to the shared table.
#include "core/exceptions.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "tests/support/expect_error.h"
#include "tests/support/form_fixture.h"
#include "tests/support/qt_print.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <map>
#include <ostream>

using testing_support::Cell;
using testing_support::click;
using testing_support::FormTest;
using testing_support::Row;
using testing_support::textBox;

namespace {

// The widgets the Tab key visits, in order, from the one that has the focus
// when the window opens.
std::vector<QWidget*> tabChain(QWidget* window)
{
    // The chain starts at the focused widget, so comparing it also checks where the focus is at
    // first. With no focus the empty result fails the comparison instead of crashing the test.
    QWidget* first = window->focusWidget();
    if (first == nullptr)
        return {};
    std::vector<QWidget*> chain{first};
    // Qt's focus chain is a ring that also links widgets Tab does not stop at, so the walk ends on
    // coming back to the first one and keeps just the enabled ones that accept Tab.
    for (QWidget* w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled())
            chain.push_back(w);
    }
    return chain;
}

// The application's palette for as long as it lives, the one before after.
class ApplicationPalette {
public:
    // The old palette is saved in the initializer, before the body replaces it; the other way
    // round the destructor would restore the test's own palette.
    explicit ApplicationPalette(const QPalette& palette) : m_before(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~ApplicationPalette() { QApplication::setPalette(m_before); }
    // A copy would put the old palette back a second time, when it is destroyed itself, perhaps
    // while another palette is meant to be in force.
    ApplicationPalette(const ApplicationPalette&) = delete;
    ApplicationPalette& operator=(const ApplicationPalette&) = delete;

private:
    QPalette m_before;
};

using Window = FormTest;

TEST_F(Window, HasTheDesignedCaptionClientAreaFontAndColour)
{
    createMessages();
    // The style's window and button faces are often one colour; here they
    // differ, so that a window left in its own colour shows.
    QPalette apart = QApplication::palette();
    apart.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
    apart.setColor(QPalette::Button, QColor(0xd4, 0xd0, 0xc8));
    // This has to come before createForm, so that the window is created under the changed palette,
    // and it lasts until the end of the test.
    const ApplicationPalette palette(apart);
    QWidget* window = windowOf(createForm());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(window->size(), QSize(688, 446));
    EXPECT_EQ(window->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(window->font().pixelSize(), 11);
    EXPECT_FALSE(window->font().bold() || window->font().italic() || window->font().underline());
    EXPECT_TRUE(window->autoFillBackground());
    // The window role must hold the colour given to the button role above; 0x204060 here would
    // mean the window kept the style's own colour.
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0xd4, 0xd0, 0xc8));  // clBtnFace
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->isVisible());  // shown by the application, not by its creation
}

TEST_F(Window, PlacesEveryControlWhereTheDesignSays)
{
    createMessages();
    const ui::TForm1& form = createForm();
    const std::map<std::string, QRect> designed{
        {"DBGrid1", QRect(240, 318, 449, 120)},
        {"RichEdit1", QRect(54, 144, 185, 89)},
        {"Button1", QRect(392, 144, 75, 25)},
        {"Refresh", QRect(392, 208, 75, 25)},
    };
    // Both maps must have the same names, since at() below throws for a name that is not in this
    // one.
    const std::map<std::string, const ui::TControl*> controls{
        {"DBGrid1", form.DBGrid1}, {"RichEdit1", form.RichEdit1}, {"Button1", form.Button1}, {"Refresh", form.Refresh}};
    for (const auto& [name, rect] : designed) {
        // Adds the control's name to a failure of any check in this round of the loop.
        SCOPED_TRACE(name);
        QWidget* widget = widgetOf(*controls.at(name));
        EXPECT_EQ(widget->parentWidget(), windowOf(form));
        EXPECT_EQ(widget->geometry(), rect);
        EXPECT_EQ(widget->objectName().toStdString(), name);
    }
    // The grid reaches one pixel past the client area, as designed.
    const QRect grid = widgetOf(*form.DBGrid1)->geometry();
    // 240 + 449 = 689, while the client area is 688 wide.
    EXPECT_EQ(grid.x() + grid.width(), 689);
    EXPECT_GT(grid.x() + grid.width(), windowOf(form)->width());
}

TEST_F(Window, TabOrderIsGridTextBoxButton1Refresh)
{
    createMessages();
    const ui::TForm1& form = createForm();
    EXPECT_EQ(tabChain(windowOf(form)), (std::vector<QWidget*>{widgetOf(*form.DBGrid1), widgetOf(*form.RichEdit1),
                                                               widgetOf(*form.Button1), widgetOf(*form.Refresh)}));
}

// The order comes from each control's TabOrder, not from the order in which
// the design lists the controls.
TEST_F(Window, TabOrderFollowsTheTabOrderProperty)
{
    createMessages();
    std::string design = testing_support::designFor(*db);
    // The grid and Refresh trade places: the expected chain below differs from the one in the test
    // above just at its two ends, with the text box and Button1 still in the middle.
    design = testing_support::setDesignProperty(design, "DBGrid1", "TabOrder", "3");
    design = testing_support::setDesignProperty(design, "Refresh", "TabOrder", "0");
    const ui::TForm1& form = createForm(design);
    EXPECT_EQ(tabChain(windowOf(form)), (std::vector<QWidget*>{widgetOf(*form.Refresh), widgetOf(*form.RichEdit1),
                                                               widgetOf(*form.Button1), widgetOf(*form.DBGrid1)}));
}

TEST_F(Window, ButtonsHaveTheirCaptions)
{
    createMessages();
    const ui::TForm1& form = createForm();
    EXPECT_EQ(qobject_cast<QPushButton*>(widgetOf(*form.Button1))->text(), QStringLiteral("Button1"));
    EXPECT_EQ(qobject_cast<QPushButton*>(widgetOf(*form.Refresh))->text(), QStringLiteral("Refresh"));
}

TEST_F(Window, TextBoxIsAnEditableWrappingBoxWithItsOwnFont)
{
    createMessages();
    // The design gives the box the same font as the window; with the
    // window's changed, the box must keep its own.
    std::string design =
        testing_support::setDesignProperty(testing_support::designFor(*db), "Form1", "Font.Name", "'DejaVu Sans'");
    design = testing_support::setDesignProperty(design, "Form1", "Font.Height", "-15");
    const ui::TForm1& form = createForm(design);
    // If the window's font had not changed, a box that merely inherits it would pass the two font
    // checks below, so the test stops here in that case.
    ASSERT_EQ(windowOf(form)->font().family(), QStringLiteral("DejaVu Sans"));
    ui::qt::PlainTextBox* box = textBox(form);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(box->font().pixelSize(), 11);

    windowOf(form)->show();
    // The checks on wrapping below use the viewport's real width, so the window has to be on the
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windowOf(form)));
    QTest::keyClicks(box, QStringLiteral("typed "));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("typed "));
    // Lines wrap at the box's width, between words.
    box->setPlainText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    // One line would mean that nothing wrapped, and the checks in the loop would then say nothing
    // about where lines break.
    EXPECT_GT(box->lineCount(), 1);
    for (qsizetype line = 0; line < box->lineCount(); ++line) {
        const QString text = box->lineText(line);
        // The text is measured without the spaces at its ends, so a space left hanging at the
        // break does not count towards the width.
        EXPECT_LE(QFontMetricsF(box->font()).horizontalAdvance(text.trimmed()), box->viewport()->width())
            << text.toStdString();
        EXPECT_FALSE(text.startsWith(u' ')) << "a line starts inside the spaces between two words";
    }
}

TEST_F(Window, GridIsBoundToNothingAndShowsNoRows)
{
    // The table has two rows on purpose: with an empty table, a grid that was bound to it could
    // also look empty.
    createMessages({{Cell("a"), Cell("first")}, {Cell("b"), Cell("second")}});
    const ui::TForm1& form = createForm();
    auto* grid = qobject_cast<QTableView*>(widgetOf(*form.DBGrid1));
    ASSERT_NE(grid, nullptr);
    // With no model the headers have no sections either, so the grid shows neither columns nor
    // rows.
    EXPECT_EQ(grid->model(), nullptr);
    EXPECT_EQ(grid->horizontalHeader()->count(), 0);
    EXPECT_EQ(grid->verticalHeader()->count(), 0);
    EXPECT_EQ(grid->horizontalHeader()->font().pixelSize(), 11);
}

// The name becomes the end of the test's name, so it must be unique in the list and made of
// letters and digits; the text is UTF-8.
struct Message {
    const char* name;
    const char* text;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the
// struct's raw bytes.
void PrintTo(const Message& message, std::ostream* out)
{
    *out << message.name;
}

// What the first row holds is shown exactly, as plain text.
class FirstMessage : public FormTest, public testing::WithParamInterface<Message> {};

TEST_P(FirstMessage, ReplacesTheDesignedTextAsPlainText)
{
    createMessages({{Cell("a"), Cell(GetParam().text)}, {Cell("b"), Cell("second")}});
    const ui::TForm1& form = createForm();
    // The text is checked twice, as the widget shows it and, on the next line, as the control
    // returns it in UTF-8, so a conversion that loses characters on either way is noticed.
    EXPECT_EQ(textBox(form)->toPlainText(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(form.RichEdit1->text(), GetParam().text);
    EXPECT_TRUE(errors.messages.empty());
}

// Each text breaks under a different mistake: the tags in Bold and Styled would vanish if read as
// HTML, Spaced would lose its ends if trimmed, and LikeTheDesign begins with the designed text
// "RichEdit1", so a check for that text's beginning would confuse the two.
INSTANTIATE_TEST_SUITE_P(Texts, FirstMessage,
                         testing::Values(Message{"Plain", "Hello"}, Message{"Bold", "<b>x</b>"},
                                         Message{"Styled", "<p style='color:red'>red</p> & more"},
                                         Message{"TwoLines", "two\nlines"}, Message{"BeyondAscii", "ünïcødé ✓ 😀"},
                                         Message{"LikeTheDesign", "RichEdit1 no more"},
                                         Message{"Spaced", "  spaced  "}),
                         [](const testing::TestParamInfo<Message>& info) { return std::string(info.param.name); });

using Creation = FormTest;

TEST_F(Creation, AnEmptyTableGivesAnEmptyTextBox)
{
    createMessages();
    // The designed text "RichEdit1" must be replaced even when there is no row to take a text
    // from.
    EXPECT_EQ(textBox(createForm())->toPlainText(), QString());
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Creation, ANullFirstMessageGivesAnEmptyTextBox)
{
    createMessages({{Cell("a"), std::nullopt}});
    // The row exists but its message is NULL, which is shown in the same way as having no row.
    EXPECT_EQ(textBox(createForm())->toPlainText(), QString());
}

TEST_F(Creation, WithoutAMessageColumnTheErrorIsReportedAndTheBoxKeepsItsDesignedText)
{
    // The table is there but lacks the column, so the failure comes from looking up the field and
    // not from opening the table.
    db->createTable("Messages", {"Username"});
    const ui::TForm1& form = createForm();
    // The error arrives in the fixture's list and createForm still returns a form, so a failure
    // while filling the box does not prevent the window.
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"ADOTable1: Field 'Message' not found"}));
    EXPECT_EQ(textBox(form)->toPlainText(), QStringLiteral("RichEdit1"));
}

// The component, property and value are handed to setDesignProperty as they are; the error is the
// whole expected message, compared exactly.
struct BadValue {
    const char* name;
    const char* component;
    const char* property;
    const char* value;
    const char* error;
};

void PrintTo(const BadValue& c, std::ostream* out)
{
    *out << c.name;
}

// Values the layout would divide by stop the window's creation with an error
// that says where they are, instead of a crash.
class DesignValue : public FormTest, public testing::WithParamInterface<BadValue> {};

TEST_P(DesignValue, ThatTheLayoutWouldDivideByIsRefused)
{
    createMessages();
    const BadValue& c = GetParam();
    const std::string design =
        testing_support::setDesignProperty(testing_support::designFor(*db), c.component, c.property, c.value);
    EXPECT_EQ(testing_support::errorOf<core::EReadError>([&] { createForm(design); }), c.error);
}

// The line numbers are positions in the filled-in design. Replacing a value within its line leaves
// them alone, but a line added to the template above one of these properties shifts them, and the
// messages here must follow.
INSTANTIATE_TEST_SUITE_P(
    Values, DesignValue,
    testing::Values(
        BadValue{"NoPixelDensity", "Form1", "PixelsPerInch", "0",
                 "Error reading Form1.PixelsPerInch (line 11): Invalid property value 0: a pixel density must be "
                 "greater than 0"},
        BadValue{"NegativePixelDensity", "Form1", "PixelsPerInch", "-96",
                 "Error reading Form1.PixelsPerInch (line 11): Invalid property value -96: a pixel density must be "
                 "greater than 0"},
        BadValue{"NoTextHeight", "Form1", "TextHeight", "0",
                 "Error reading Form1.TextHeight (line 12): Invalid property value 0: a text height must be greater "
                 "than 0"},
        BadValue{"NoWindowFontHeight", "Form1", "Font.Height", "0",
                 "Error reading Form1.Font.Height (line 8): Invalid property value 0: a font height must not be 0"},
        BadValue{"NoTextBoxFontHeight", "RichEdit1", "Font.Height", "0",
                 "Error reading RichEdit1.Font.Height (line 33): Invalid property value 0: a font height must not be "
                 "0"},
        BadValue{"NoGridTitleFontHeight", "DBGrid1", "TitleFont.Height", "0",
                 "Error reading DBGrid1.TitleFont.Height (line 22): Invalid property value 0: a font height must not "
                 "be 0"}),
    [](const testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

using Clicks = FormTest;

TEST_F(Clicks, EachButton1ClickAddsOneTestHelloRowAndLeavesTheTextBoxAlone)
{
    createMessages({{Cell("a"), Cell("first")}});
    const ui::TForm1& form = createForm();
    click(form.Button1);
    // The rows are read between the clicks, so this also shows that a click writes its row at once
    // and does not leave it for the next one.
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}}));
    click(form.Button1);
    EXPECT_EQ(
        messages(),
        (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Hello")}}));
    EXPECT_EQ(textBox(form)->toPlainText(), QStringLiteral("first"));
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Clicks, RefreshNeverChangesTheTextBoxEvenAfterAnotherWriterChangedTheRow)
{
    createMessages({{Cell("a"), Cell("first")}});
    const ui::TForm1& form = createForm();
    // The update has no WHERE clause, so it must run before the second row is added, or that row
    // would be changed too.
    db->exec("UPDATE Messages SET Message = 'changed by another copy'");
    db->insertRow("Messages", {"Username", "Message"}, {Cell("b"), Cell("new")});
    click(form.Refresh);
    EXPECT_TRUE(errors.messages.empty());
    // The table did re-read the row; the window shows what it showed.
    EXPECT_EQ(form.ADOTable1->FieldByName("Message")->AsString(), "changed by another copy");
    EXPECT_EQ(textBox(form)->toPlainText(), QStringLiteral("first"));
}

TEST_F(Clicks, TextTypedIntoTheBoxNeverReachesTheDatabase)
{
    createMessages({{Cell("a"), Cell("first")}});
    const ui::TForm1& form = createForm();
    QTest::keyClicks(widgetOf(*form.RichEdit1), "typed by the user");
    // Looks for the typed words anywhere in the box, so the test does not depend on where the
    // cursor stood in "first".
    EXPECT_TRUE(textBox(form)->toPlainText().contains(QStringLiteral("typed by the user")));
    click(form.Button1);
    click(form.Refresh);
    // The local reference hides the fixture's member of the same name, hence this->. The form is
    // destroyed before the rows are read, so a write made while it closes would show up too; the
    // local reference must not be used after this.
    this->form.reset();
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}}));
}

TEST_F(Clicks, AFailedAddIsReportedAndTheWindowStaysUsable)
{
    createMessages();
    db->refuseInserts("Messages", "refused by the server");
    const ui::TForm1& form = createForm();
    click(form.Button1);
    ASSERT_EQ(errors.messages.size(), 1u);
    // Just the trigger's own text is looked for, which leaves open what else the message says
    // around it.
    EXPECT_NE(errors.messages[0].find("refused by the server"), std::string::npos) << errors.messages[0];
    db->allowInserts("Messages");
    click(form.Button1);  // writes the pending record, then a new one
    // The first click gave one error and no row. The second gives two rows, the pending one and
    // its own, and the count of errors stays at 1.
    EXPECT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Hello")}}));
}

// How many of this process's open files are the database file.
int openDescriptorsOn(const std::string& path)
{
    // The links in /proc/self/fd name resolved paths, so the database's path is resolved as well;
    // otherwise a temporary folder reached through a symbolic link would not match.
    const QString target = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        // Compares the whole path, so files beside the database with a longer name, such as a
        // journal, are not counted.
        if (fd.symLinkTarget() == target)
            ++count;
    }
    return count;
}

using Destruction = FormTest;

// Controls go first, while the store is still open; the table is closed
// before the connection, dropping a pending record unwritten.
TEST_F(Destruction, ControlsGoFirstAndAPendingRecordIsNotWritten)
{
    createMessages({{Cell("a"), Cell("first")}});
    db->refuseInserts("Messages", "refused");
    const ui::TForm1& form = createForm();
    click(form.Button1);
    ASSERT_EQ(errors.messages.size(), 1u);
    // The test depends on a record still waiting to be written; without one, the last check would
    // pass whatever the teardown does.
    ASSERT_EQ(form.ADOTable1->State(), store::TDataSetState::dsInsert);
    // Inserts are allowed again before the form goes, so that a wrongly written record would
    // succeed and be seen in the table, not be hidden by the trigger's refusal.
    db->allowInserts("Messages");

    // The count with everything open is measured and not assumed, and the later counts are
    // compared with it.
    const int withTheStoreOpen = openDescriptorsOn(db->dataSource());
    std::vector<int> whenControlsGo;
    // The casts give the four pointers one common type, which the braced list needs for the loop.
    for (const ui::TControl* control :
         {static_cast<const ui::TControl*>(form.DBGrid1), static_cast<const ui::TControl*>(form.RichEdit1),
          static_cast<const ui::TControl*>(form.Button1), static_cast<const ui::TControl*>(form.Refresh)}) {
        // Qt emits destroyed while the widget is being torn down, so each call records how many
        // descriptors are open at that moment. The lambda holds references to locals and the
        // fixture, which outlive the reset below.
        QObject::connect(widgetOf(*control), &QObject::destroyed,
                         [&] { whenControlsGo.push_back(openDescriptorsOn(db->dataSource())); });
    }
    this->form.reset();

    // One entry for each of the four controls, all equal to the first count: if that was 1, the
    // list must be 1, 1, 1, 1. A control that went after the connection closed would add a smaller
    // number.
    EXPECT_EQ(whenControlsGo, std::vector<int>(4, withTheStoreOpen));
    // Being strictly less also rules out a first count of 0, which would mean the path matched no
    // descriptor and the comparison above proved nothing.
    EXPECT_LT(openDescriptorsOn(db->dataSource()), withTheStoreOpen);  // the connection is closed now
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("a"), Cell("first")}}));
}

// The order, seen as it happens: when the table closes, the connection is
// still open; when the connection closes, the table is already gone.
TEST_F(Destruction, TheTableClosesWhileTheConnectionIsStillOpen)
{
    createMessages({{Cell("a"), Cell("first")}});
    ui::TForm1& form = createForm();
    std::vector<std::string> closed;
    form.ADOTable1->AfterClose = [&](core::TComponent*) {
        // The connection is looked up by name at the moment of the call, so one that is already
        // gone gives null and is reported as closed.
        const auto* connection = dynamic_cast<const store::TADOConnection*>(form.FindComponent("ADOConnection1"));
        closed.push_back(std::string("ADOTable1, connection ") +
                         (connection != nullptr && connection->Connected() ? "open" : "closed"));
    };
    // This runs during the teardown as well; finding no table by name is the expected result here,
    // and shows that it was removed before the connection closed.
    form.ADOConnection1->AfterDisconnect = [&](core::TComponent*) {
        closed.push_back(std::string("ADOConnection1, table ") +
                         (form.FindComponent("ADOTable1") != nullptr ? "still there" : "gone"));
    };
    this->form.reset();
    // The list holds the order of the two events and, in each entry, the state of the other
    // component at that time; a missing or repeated event fails too.
    EXPECT_EQ(closed, (std::vector<std::string>{"ADOTable1, connection open", "ADOConnection1, table gone"}));
}

}  // namespace
