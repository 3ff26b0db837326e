// The commands on the result list: Copy, Delete, Select all, Invert selection, Find, Save result,
// Print and Print setup, and the tool bar buttons that follow the selection.
#include "ui/Unit1.h"

struct TResultCommandsState {};

void TResultCommandsStateDeleter::operator()(TResultCommandsState* state) const {
    delete state;
}

void TFormMain::CreateResultCommands() {}

void TFormMain::btnSaveResultsClick() {}

void TFormMain::btnCopyClick() {}

void TFormMain::btnDeleteClick() {}

void TFormMain::btnFindClick() {}

void TFormMain::FindDialog1Find() {}

void TFormMain::Print1Click() {}

void TFormMain::PrintSetup1Click() {}

void TFormMain::SelectAll1Click() {}

void TFormMain::Invertselection1Click() {}

void TFormMain::lvResultsSelectItem() {}
