// A new script made from one of the templates of "Scripts/Templates/".
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/members.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "platform/win32/diskfile.h"
#include "ui/options/file_dialogs.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/menus/scripts_menu.h"
#include "ui/options/user_folders.h"

namespace ui {

// One template to choose: the radio switch "Chosen", captioned with the
// template's description.
class ScriptTempItem : public BaseClass {
    QUIL_REFLECTED(ScriptTempItem)
    const char* GetMemberCaption(int i, const char* x) override;
    bool Chosen = false;
    std::string Caption;  // the description, in radio group 1
    std::string Script;   // the template script
};

// "::1": the templates are one radio group in the panel.
QUIL_MEMBERS(ScriptTempItem)
AddMember<_bool>(&Chosen, "Chosen::1", "bool", sizeof(bool));
QUIL_MEMBERS_END

const char* ScriptTempItem::GetMemberCaption(int, const char*) { return Caption.c_str(); }

bool NewScriptFromTemplate() {
    ClassArray<ScriptTempItem> items;
    comms::cList<comms::cStr> descriptions;
    app::CollectFiles(comms::cIO::FullPath("Scripts/Templates/").text, "*.tempdesc", descriptions);
    for (const comms::cStr& d : descriptions) {
        const std::string path = d.text ? d.text : "";
        auto* item = new ScriptTempItem;
        item->RegisterMembers();
        item->Chosen = items.Count() == 0;
        DString text;
        text.LoadFromFile(path.c_str());
        // "#": the description is shown as it stands, in radio group 1.
        item->Caption = std::string("#") + text.TextOr("") + "::1";
        item->Script = path.substr(0, path.size() - std::string(".tempdesc").size()) + ".script.txt";
        item->SetParent(&items);
        items.Add(item);
    }
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    const bool chosen = ShowModalDialog("PleaseChooseScriptTemplate", " ", DialogButtonsOkCancel, 0, &items) == 1;
    std::string target;
    if (chosen) {
        const std::string folder = GetUserDataPath("Scripts/");
        comms::cIO::CreateFolders(folder.c_str());
        SaveFileDialog dialog;
        dialog.SetFilter("*.qlmscript.txt", "*.script.txt");
        dialog.SetDefaultExtension("*.script.txt");
        dialog.SetFileName(folder.c_str());
        if (dialog.Show() && dialog.GetFileName()) target = dialog.GetFileName();
    }
    const ScriptTempItem* picked = nullptr;
    for (int i = 0; i < items.Count() && !picked; ++i)
        if (items[i] && items[i]->Chosen) picked = items[i];
    if (!target.empty() && picked) {
        // An existing script is opened as it is, never overwritten; a new
        // one needs the template's script, else nothing is made or opened.
        bool present = win32::Exists(comms::cIO::FullPath(target.c_str()).text);
        if (!present) {
            if (!win32::Exists(comms::cIO::FullPath(picked->Script.c_str()).text))
                comms::LogMessage("The script template \"%s\" is missing; no script was made", picked->Script.c_str());
            else
                present = CopyFileResolved(picked->Script.c_str(), target.c_str(), true);
        }
        if (present) {
            AddRecentScript(target.c_str());
            ShellExecuteCommand("open", target.c_str(), "");
        }
    }
    items.ResetMembers(&items);
    return false;
}

}  // namespace ui
