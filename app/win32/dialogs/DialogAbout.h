// AboutDialog: template 104. Created without a parent on a dialog thread of
// its own and run modally there; its second line names the build, its
// button opens the support page that it shows (the Japanese guide in
// programDirectory, or the README where the guide is not there).
// programDirectory outlives it.
#pragma once

#include <windows.h>

#include "Dialog.h"

namespace vorbix {
namespace win32 {

class AboutDialog : public Dialog {
public:
    explicit AboutDialog(const char* programDirectory);

protected:
    BOOL OnInitDialog() override;
    bool onCommand(WORD code, WORD id) override;

private:
    void openSupportPage();

    const char* programDirectory_;
};

}  // namespace win32
}  // namespace vorbix
