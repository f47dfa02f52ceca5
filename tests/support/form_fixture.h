// TForm1 read from the stored design, filled in for a fresh SQLite file, with
// a handler that records the errors the application would report; and the
// window's controls as the tests reach them.
#pragma once

#include "core/exception_handler.h"
#include "tests/support/test_database.h"
#include "tests/support/test_design.h"
#include "ui/form1.h"
#include "ui/linux/qt_widgets.h"
#include "ui/linux/text_box/plain_text_box.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

// The widgets behind the window and its controls, as the tests look at them.
using ui::qt::widgetOf;
using ui::qt::windowOf;

namespace testing_support {

class RecordingHandler final : public core::ExceptionHandler {
public:
    void HandleException(std::exception_ptr error) override
    {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            messages.emplace_back(e.what());
        } catch (...) {
            messages.emplace_back("(not an exception)");
        }
    }

    std::vector<std::string> messages;
};

inline ui::qt::PlainTextBox* textBox(const ui::TForm1& form)
{
    return dynamic_cast<ui::qt::PlainTextBox*>(widgetOf(*form.RichEdit1));
}

// A real click on a control, in its middle.
inline void click(const ui::TControl* control)
{
    QTest::mouseClick(widgetOf(*control), Qt::LeftButton);
}

class FormTest : public testing::Test {
protected:
    void SetUp() override { db = makeSqliteTestDatabase(); }

    // Messages (ID, Username, Message) holding these (Username, Message) rows.
    void createMessages(const std::vector<Row>& rows = {})
    {
        db->createMessages();
        for (const Row& row : rows)
            db->insertRow("Messages", {"Username", "Message"}, row);
    }

    ui::TForm1& createForm() { return createForm(designFor(*db)); }
    ui::TForm1& createForm(const std::string& design)
    {
        form = std::make_unique<ui::TForm1>(errors, design);
        return *form;
    }

    std::vector<Row> messages() { return db->rows("Messages", {"Username", "Message"}); }

    std::unique_ptr<TestDatabase> db;
    RecordingHandler errors;
    std::unique_ptr<ui::TForm1> form;
};

}  // namespace testing_support
