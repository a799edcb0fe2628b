#include "DialogAbout.h"

#include "AboutDialogModel.h"
#include "DialogIds.h"

namespace vorbix {
namespace win32 {

AboutDialog::AboutDialog(const char* programDirectory) : Dialog(IDD_ABOUT, nullptr), programDirectory_(programDirectory) {}

BOOL AboutDialog::OnInitDialog() {
    const BOOL result = Dialog::OnInitDialog();
    SetDlgItemTextA(handle(), IDC_ABOUT_BUILD, AboutBuildText(sizeof(void*)));
    // The button shows what it opens.
    char guide[MAX_PATH + 16];
    SupportPageTarget(programDirectory_, kGuidePage, guide, sizeof guide);
    const DWORD attributes = GetFileAttributesA(guide);
    const bool beside = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    SetDlgItemTextA(handle(), IDC_SUPPORT_PAGE, SupportPage(beside));
    return result;
}

bool AboutDialog::onCommand(WORD code, WORD id) {
    if (code != BN_CLICKED || id != IDC_SUPPORT_PAGE) return false;
    openSupportPage();
    return true;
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
