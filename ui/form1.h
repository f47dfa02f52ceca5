// The program's window: the first message of the shared table in a text box,
// a button that adds a message and one that re-reads the table.
#pragma once

#include "ui/controls.h"

#include <string>
#include <string_view>

namespace store {
class TADOConnection;
class TADOTable;
}  // namespace store

namespace ui {

class TForm1 : public TForm {
public:
    // Reads the design built into the program (ui/built_in_design.h).
    explicit TForm1(core::ExceptionHandler& errors, core::WaitIndicator* waits = nullptr);
    // Reads the given design text instead.
    TForm1(core::ExceptionHandler& errors, std::string_view designText, core::WaitIndicator* waits = nullptr);

    store::TADOConnection* ADOConnection1 = nullptr;
    store::TADOTable* ADOTable1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TRichEdit* RichEdit1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Refresh = nullptr;

    void FormCreate(core::TComponent* Sender);
    void Button1Click(core::TComponent* Sender);
    void RefreshClick(core::TComponent* Sender);

    core::TNotifyEvent methodAddress(const std::string& name) override;
};

}  // namespace ui
