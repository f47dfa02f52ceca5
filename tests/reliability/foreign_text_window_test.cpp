// The window shows whatever first message other copies left as plain text:
// markup stays visible as characters, numbers and blobs show as their text,
// broken text shows as well as it can, and text of any length or shape opens
// whole, every character on a line that fits the box; a value longer than
// the read limit shows its start and says that the rest is not shown.
#include "store/engine.h"
#include "tests/reliability/foreign_values.h"
#include "tests/support/form_fixture.h"
#include "tests/support/qt_print.h"

#include <QFontMetricsF>
#include <QLocale>

#include <iostream>

using testing_support::Cell;

namespace {

class ForeignFirstMessage : public testing_support::FormTest {
protected:
    // Shows the window on a table whose first message is the given SQL
    // value (or bound text), and returns the text box.
    ui::qt::PlainTextBox* windowOver(const std::string& sqlValue)
    {
        db->exec("DROP TABLE IF EXISTS \"Messages\"");
        db->exec("CREATE TABLE \"Messages\" (ID INTEGER PRIMARY KEY, \"Username\", \"Message\")");
        db->exec("INSERT INTO \"Messages\" (\"Username\", \"Message\") VALUES ('Other', " + sqlValue + ")");
        return show();
    }
    ui::qt::PlainTextBox* windowOverText(const std::string& text)
    {
        db->exec("DROP TABLE IF EXISTS \"Messages\"");
        db->createMessages();
        db->insertRow("Messages", {"Username", "Message"}, {Cell("Other"), Cell(text)});
        return show();
    }

    ui::qt::PlainTextBox* show()
    {
        form.reset();
        errors.messages.clear();
        createForm();
        windowOf(*form)->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(windowOf(*form)));
        return testing_support::textBox(*form);
    }

    // The box holds `read` (what was read of the value) as it is; when the
    // value is longer where it is stored (`storedSize`), its start and a last
    // line that says the rest is not shown and how long the whole is.
    static void expectHolds(ui::qt::PlainTextBox* box, const std::string& read, std::uint64_t storedSize)
    {
        const QString text = box->toPlainText();
        const QString whole = QString::fromUtf8(read.data(), static_cast<qsizetype>(read.size()));
        if (storedSize <= read.size()) {
            EXPECT_TRUE(text == whole) << "holds " << text.size() << " characters, expected " << whole.size();
            return;
        }
        EXPECT_TRUE(text.startsWith(whole)) << "does not start with the value's start";
        const QString last = text.mid(text.lastIndexOf(u'\n') + 1);
        EXPECT_EQ(text.size(), whole.size() + 1 + last.size());
        EXPECT_TRUE(last.contains(QStringLiteral("not shown"))) << last.toStdString();
        EXPECT_TRUE(last.contains(QLocale(QLocale::English).toString(static_cast<qulonglong>(storedSize))))
            << last.toStdString();
    }

    // Every character of the box's text is drawn, once and in its order, on
    // lines that fit the box: nothing is interpreted, lost or cut off at the
    // right. (Spaces at a line's end may reach past it; a single character
    // wider than the whole box has a line of its own.)
    static void expectDrawnWhole(ui::qt::PlainTextBox* box)
    {
        QString drawn;
        const QFontMetricsF metrics(box->font());
        const qsizetype lines = box->lineCount();
        int wider = 0;
        for (qsizetype line = 0; line < lines; ++line) {
            const QString text = box->lineText(line);
            drawn += text;
            qsizetype end = text.size();
            while (end > 1 && text[end - 1].isSpace())
                --end;
            if (end > 1 && metrics.horizontalAdvance(text.left(end)) > box->viewport()->width())
                ++wider;
        }
        QString characters = box->toPlainText();
        characters.remove(u'\n').remove(u'\r').remove(QChar(0x2028)).remove(QChar(0x2029));
        EXPECT_TRUE(drawn == characters) << "draws " << drawn.size() << " characters of " << characters.size();
        EXPECT_EQ(wider, 0) << "lines wider than the box, of " << lines;
    }
};

TEST_F(ForeignFirstMessage, TextIsShownAsPlainText)
{
    int tried = 0;
    for (const auto& value : reliability::foreignTexts()) {
        SCOPED_TRACE(value.name);
        ui::qt::PlainTextBox* box = windowOverText(value.text);
        EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
        expectHolds(box, value.text.substr(0, store::kValueReadLimit), value.text.size());
        expectDrawnWhole(box);
        ++tried;
    }
    std::cout << "[figures] window: foreign texts shown " << tried << "\n";
}

TEST_F(ForeignFirstMessage, MarkupIsShownCharacterForCharacter)
{
    for (const char* markup : {"<b>bold</b>", "{\\rtf1\\ansi{\\b bold}}", "<img src=x onerror=alert(1)>"}) {
        ui::qt::PlainTextBox* box = windowOverText(markup);
        EXPECT_EQ(box->toPlainText(), QString::fromUtf8(markup));
        EXPECT_EQ(form->RichEdit1->text(), markup);
        EXPECT_EQ(box->lineText(0), QString::fromUtf8(markup));
    }
}

TEST_F(ForeignFirstMessage, ValuesOfOtherTypesAreShownAsTheirText)
{
    int tried = 0;
    for (const auto& value : reliability::foreignValues()) {
        if (value.sqliteValue == nullptr)
            continue;
        SCOPED_TRACE(value.name);
        ui::qt::PlainTextBox* box = windowOver(value.sqliteValue);
        EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
        expectHolds(box, value.shown.value_or(""), value.storedSize);
        expectDrawnWhole(box);
        ++tried;
    }
    std::cout << "[figures] window: values of other types shown " << tried << "\n";
}

}  // namespace
