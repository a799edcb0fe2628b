#include "DialogAbout.h"

#include "AboutDialogModel.h"
#include "DialogIds.h"

namespace vorbix {
namespace win32 {

AboutDialog::AboutDialog(const char* programDirectory) : Dialog(IDD_ABOUT, nullptr), programDirectory_(programDirectory) {}

BOOL AboutDialog::OnInitDialog() {
    const BOOL result = Dialog::OnInitDialog();
    SetDlgItemTextA(handle(), IDC_ABOUT_BUILD, AboutBuildText(sizeof(void*)));
    return result;
}

const Dialog::CommandEntry* AboutDialog::commands(std::size_t& count) const {
    static const CommandEntry table[] = {
        {BN_CLICKED, IDC_SUPPORT_PAGE, [](Dialog& d) { static_cast<AboutDialog&>(d).openSupportPage(); }},
    };
    count = sizeof table / sizeof table[0];
    return table;
}

void AboutDialog::openSupportPage() {
    // The page opened is the one the button shows.
    char page[260] = {};
    GetDlgItemTextA(handle(), IDC_SUPPORT_PAGE, page, sizeof page);
    char target[MAX_PATH + 16];
    const bool file = SupportPageTarget(programDirectory_, page, target, sizeof target);
    openWithShell(target, file);
}

}  // namespace win32
}  // namespace vorbix
