/*
 * Builds the window from a design text and carries out the handlers that the design names. Loading
 * makes the components, then fills the pointers below, then runs OnCreate, so FormCreate can
 * already use them. The handlers reach the table and the text box through those pointers.
 */
#include "ui/form1.h"

#include "store/adoconnection.h"
#include "store/adotable.h"
#include "ui/shown_text.h"

namespace ui {

TForm1::TForm1(core::ExceptionHandler& errors, std::string_view designText, core::WaitIndicator* waits)
    : TForm(errors, waits, "Form1")
{
    // Loading runs in this constructor's body, where a virtual call to methodAddress reaches the
    // override below.
    loadFromDesign(designText, "TForm1", [this] {
        ADOConnection1 = component<store::TADOConnection>("ADOConnection1");
        ADOTable1 = component<store::TADOTable>("ADOTable1");
        DBGrid1 = component<TDBGrid>("DBGrid1");
        RichEdit1 = component<TRichEdit>("RichEdit1");
        Button1 = component<TButton>("Button1");
        Refresh = component<TButton>("Refresh");
    });
}

core::TNotifyEvent TForm1::methodAddress(const std::string& name)
{
    // The returned functions hold this window's address, so they must not outlive it.
    if (name == "FormCreate")
        return [this](core::TComponent* sender) { FormCreate(sender); };
    if (name == "Button1Click")
        return [this](core::TComponent* sender) { Button1Click(sender); };
    if (name == "RefreshClick")
        return [this](core::TComponent* sender) { RefreshClick(sender); };
    return TForm::methodAddress(name);
}

void TForm1::FormCreate(core::TComponent*)
{
    RichEdit1->setText(shownText(*ADOTable1->FieldByName("Message"), RichEdit1->longestText()));
}

void TForm1::Button1Click(core::TComponent*)
{
    ADOTable1->Insert();
    ADOTable1->FieldByName("Username")->setAsString("Test");
    ADOTable1->FieldByName("Message")->setAsString("Hello");
    ADOTable1->Post();
}

void TForm1::RefreshClick(core::TComponent*)
{
    ADOTable1->Refresh();
}

}  // namespace ui
