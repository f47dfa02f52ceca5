// The window shows whatever first message other copies left as plain text:
// markup stays visible as characters, numbers and blobs show as their text,
// broken or huge text neither crashes nor is interpreted.
#include "tests/reliability/foreign_values.h"
#include "tests/support/form_fixture.h"
#include "tests/support/qt_print.h"

#include <QTextDocument>
#include <QTextEdit>

#include <iostream>

using testing_support::Cell;

namespace {

// What a plain-text box holds for `utf8`: the toolkit reads invalid UTF-8 as
// replacement characters and keeps each line break as a paragraph break.
QString plainTextOf(const std::string& utf8)
{
    QTextDocument document;
    document.setPlainText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return document.toPlainText();
}

class ForeignFirstMessage : public testing_support::FormTest {
protected:
    // Creates the window on a table whose first message is the given SQL
    // value (or bound text), and returns the text box.
    QTextEdit* windowOver(const std::string& sqlValue)
    {
        db->exec("DROP TABLE IF EXISTS \"Messages\"");
        db->exec("CREATE TABLE \"Messages\" (ID INTEGER PRIMARY KEY, \"Username\", \"Message\")");
        db->exec("INSERT INTO \"Messages\" (\"Username\", \"Message\") VALUES ('Other', " + sqlValue + ")");
        return show();
    }
    QTextEdit* windowOverText(const std::string& text)
    {
        db->exec("DROP TABLE IF EXISTS \"Messages\"");
        db->createMessages();
        db->insertRow("Messages", {"Username", "Message"}, {Cell("Other"), Cell(text)});
        return show();
    }

    QTextEdit* show()
    {
        form.reset();
        errors.messages.clear();
        createForm();
        return qobject_cast<QTextEdit*>(widgetOf(*form->RichEdit1));
    }

    // Nothing in the box is formatted: one plain character format throughout.
    static bool unformatted(QTextEdit* box)
    {
        const QString html = box->document()->toHtml();
        return !html.contains("<b>") && !html.contains("font-weight:700") && !html.contains("<img") &&
               !html.contains("<script") && !html.contains("<a ");
    }
};

TEST_F(ForeignFirstMessage, TextIsShownAsPlainText)
{
    int tried = 0;
    for (const auto& value : reliability::foreignTexts()) {
        SCOPED_TRACE(value.name);
        QTextEdit* box = windowOverText(value.text);
        EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
        const QString shown = box->toPlainText();
        EXPECT_TRUE(shown == plainTextOf(value.text)) << "shows " << shown.size() << " characters";
        EXPECT_TRUE(unformatted(box));
        ++tried;
    }
    std::cout << "[figures] window: foreign texts shown " << tried << "\n";
}

TEST_F(ForeignFirstMessage, MarkupIsShownCharacterForCharacter)
{
    for (const char* markup : {"<b>bold</b>", "{\\rtf1\\ansi{\\b bold}}", "<img src=x onerror=alert(1)>"}) {
        QTextEdit* box = windowOverText(markup);
        EXPECT_EQ(box->toPlainText(), QString::fromUtf8(markup));
        EXPECT_EQ(form->RichEdit1->text(), markup);
    }
}

TEST_F(ForeignFirstMessage, ValuesOfOtherTypesAreShownAsTheirText)
{
    int tried = 0;
    for (const auto& value : reliability::foreignValues()) {
        if (value.sqliteValue == nullptr)
            continue;
        SCOPED_TRACE(value.name);
        QTextEdit* box = windowOver(value.sqliteValue);
        EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
        EXPECT_EQ(box->toPlainText(), plainTextOf(value.shown.value_or("")));
        ++tried;
    }
    std::cout << "[figures] window: values of other types shown " << tried << "\n";
}

}  // namespace
