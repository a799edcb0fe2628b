// SettingsDialog: template 105 over the settings dialog's model. Created
// without a parent on a dialog thread of its own and run modally there:
//
//   vorbix::win32::SettingsDialog dialog(state, profile, exports);
//   if (dialog.DoModal() == IDOK || dialog.wroteSettings()) ... ask for the reload
//
// state, profile and exports outlive the dialog. The program's imports of
// Vorbix.dll (CVorbix) are resolved where the program is linked.
#pragma once

#include <windows.h>

#include "AppPlatform.h"
#include "AppState.h"
#include "Dialog.h"
#include "SettingsDialogModel.h"

class CVorbix;

namespace vorbix {
namespace win32 {

class SettingsDialog : public Dialog, private SettingsDialogView {
public:
    SettingsDialog(AppState& state, ProfileSource& profile, CVorbix& exports);

    // Whether OK wrote any key, also when a later write failed and the user
    // then cancelled: the file then differs from what the program loaded.
    bool wroteSettings() const { return model_.wroteAny(); }

protected:
    void onClosing() override;
    void doDataExchange() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool onCommand(WORD code, WORD id) override;

private:
    // SettingsDialogView, on the bound controls.
    void setCaption(int target, const char* text) override { captions_[target].setText(text); }
    std::size_t caption(int target, char* out, std::size_t size) override { return captions_[target].text(out, size); }
    void setPrefixMatch(int target, bool checked) override { prefix_[target].setCheck(checked); }
    bool prefixMatch(int target) override { return prefix_[target].checked(); }
    void setFlag(SettingsFlag flag, bool checked) override { flagButton(flag).setCheck(checked); }
    bool flag(SettingsFlag flag) override { return flagButton(flag).checked(); }
    void showLogName(const char* text) override;
    void selectLogName() override { logName_.selectAllAndScroll(); }
    void logName(char* out, std::size_t size) override;
    int weekday() override;
    void connectMonitor(bool on) override;
    void makeTopmost() override;
    void openFile(const char* path) override;
    void lastErrorText(char* out, std::size_t size) override;
    void showError(const char* text) override;
    bool ask(const char* text) override;
    bool sampleSettings(const void*& bytes, std::size_t& size) override;
    void logLine(const char* text) override;

    ButtonControl& flagButton(SettingsFlag flag);

    EditControl captions_[kTargetCount];
    ButtonControl prefix_[kTargetCount];
    ButtonControl pravikonSupport_;
    ButtonControl keyDefineList_;
    ButtonControl keybordTrace_;
    EditControl logName_;
    EditControl keystrokeMonitor_;
    EditControl modeMonitor_;
    EditControl imeMonitor_;

    CVorbix& exports_;
    SettingsDialogModel model_;
};

}  // namespace win32
}  // namespace vorbix
