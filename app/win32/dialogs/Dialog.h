// Our small dialog layer over plain Win32: a modal dialog from a template
// id, with its procedure forwarded to the object, controls bound by id and
// one virtual command handler. Only what the program's two dialogs use.
#pragma once

#include <windows.h>

#include <cstddef>

namespace vorbix {
namespace win32 {

// A control of a dialog, found by its id when the dialog initialises.
class DialogControl {
public:
    HWND handle() const { return window_; }
    void attach(HWND window) { window_ = window; }

    void setText(const char* text) { SetWindowTextA(window_, text); }
    // GetWindowTextA into out (size bytes, NUL terminated); the bytes copied.
    std::size_t text(char* out, std::size_t size) const;

protected:
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) const {
        return SendMessageA(window_, message, wParam, lParam);
    }

private:
    HWND window_ = nullptr;
};

class EditControl : public DialogControl {
public:
    // The whole text selected and the caret scrolled into view, so that the
    // end of a long text shows.
    void selectAllAndScroll() const {
        send(EM_SETSEL, 0, -1);
        send(EM_SCROLLCARET, 0, 0);
    }
};

class ButtonControl : public DialogControl {
public:
    void setCheck(bool checked) const { send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }
    bool checked() const { return send(BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

// Opens a file or an address with the program the shell associates with it
// (ShellExecuteA, default verb, SW_SHOW). The dialogs open only text files
// (the settings, the log, the README): one whose type no program is
// associated with is shown in Notepad, which every system has. Returns the
// shell's result of the last call (above 32 when it worked).
INT_PTR openWithShell(const char* target, bool isFile);

class Dialog {
public:
    Dialog(int templateId, HWND parent);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog() = default;

    // Runs the dialog modally on the calling thread from the template of the
    // program's resources: IDOK after OK, IDCANCEL after Cancel or Esc, -1
    // when the dialog could not be created (GetLastError tells why). A quit
    // message to the thread ends the run as Cancel does (it is left in the
    // queue for the thread's own end).
    INT_PTR DoModal();

    HWND handle() const { return window_; }

protected:
    // The dialog's window exists; the controls are bound by the base. TRUE
    // puts the focus on the first control in tab order.
    virtual BOOL OnInitDialog();
    // Binds the dialog's control objects by id; runs first in OnInitDialog.
    virtual void doDataExchange() {}
    // OK (IDOK, Enter): ends with IDOK. A dialog that overrides it ends the
    // run with the base's OnOK, or stays open by not calling it.
    virtual void OnOK();
    // Cancel (IDCANCEL, Esc, closing the window): ends with IDCANCEL.
    virtual void onCancel();
    // Runs once when the modal run ends, after OK as after Cancel, while the
    // window and its controls still exist; the system destroys the window
    // when the run returns.
    virtual void onClosing() {}
    // A notification code from a control id (WM_COMMAND), other than OK and
    // Cancel; true when the dialog acted on it. None by default.
    virtual bool onCommand(WORD code, WORD id) {
        (void)code;
        (void)id;
        return false;
    }

    void bindControl(int id, DialogControl& control) { control.attach(GetDlgItem(window_, id)); }
    // Ends the modal run with result; onClosing runs first.
    void endModal(INT_PTR result);

private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void runOnClosing();

    int templateId_;
    HWND parent_;
    HWND window_ = nullptr;
    bool ending_ = false;
};

}  // namespace win32
}  // namespace vorbix
