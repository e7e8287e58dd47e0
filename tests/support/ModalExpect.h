#pragma once

// Scripted answers for modal dialogs, built on wx's testing hooks. Use
// wxTEST_DIALOG(code, expectations...) as usual; with this header included:
// - a dialog that no expectation matches fails the test and is cancelled at
//   once instead of being shown (nobody could close it under Xvfb);
// - an expectation that was not met fails the test;
// - NoUnexpectedDialogs, held by a fixture, does the same for dialogs raised
//   outside any wxTEST_DIALOG.
#include <functional>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#define wxTEST_DIALOG_HOOK_CLASS Varnel::Testing::CancellingModalHook
#include <wx/testing.h>

namespace Varnel::Testing {

inline int& ScriptedHooksAlive() {
    static int count = 0;
    return count;
}

class CancellingModalHook : public wxTestingModalHook {
public:
    CancellingModalHook(const char* file, int line, const char* func)
        : wxTestingModalHook(file, line, func) {
        ++ScriptedHooksAlive();
    }
    ~CancellingModalHook() override { --ScriptedHooksAlive(); }

protected:
    int Enter(wxDialog* dialog) override {
        const int rc = wxTestingModalHook::Enter(dialog);
        return rc == wxID_NONE ? wxID_CANCEL : rc;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// Fails and cancels any modal dialog shown while no wxTEST_DIALOG is running.
class NoUnexpectedDialogs : public wxModalDialogHook {
public:
    NoUnexpectedDialogs() { Register(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (ScriptedHooksAlive() > 0) return wxID_NONE;
        wxString what = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            what = box->GetCaption() + ": " + box->GetMessage();
        }
        ADD_FAILURE() << "unexpected modal dialog: " << what.utf8_string();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// A message box with exactly this text, caption and style, answered with
// `answer` (wxID_OK, wxID_YES, wxID_NO ...).
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(const wxString& message, const wxString& caption, long style, int answer)
        : m_message(message), m_caption(caption), m_style(style), m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage(), m_message);
        EXPECT_EQ(box->GetCaption(), m_caption);
        EXPECT_EQ(box->GetMessageDialogStyle(), m_style) << m_message.utf8_string();
        return m_answer;
    }

private:
    wxString m_message;
    wxString m_caption;
    long m_style;
    int m_answer;
};

// A file dialog with this title; `path` is entered and OK pressed (or the
// dialog ends with `answer`). `then` runs once the dialog holds the path.
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
public:
    ExpectFile(const wxString& title, const wxString& path, int answer = wxID_OK,
               std::function<void(wxFileDialog*)> then = {})
        : m_title(title), m_path(path), m_answer(answer), m_then(std::move(then)) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), m_title);
        if (m_answer != wxID_OK) return m_answer;
        dialog->SetPath(m_path);
        // GTK's chooser takes the new path only once it has run its events.
        for (int i = 0; i < 200 && dialog->GetPath().empty(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        EXPECT_FALSE(dialog->GetPath().empty()) << m_path.utf8_string();
        if (m_then) m_then(dialog);
        return wxID_OK;
    }

private:
    wxString m_title;
    wxString m_path;
    int m_answer;
    std::function<void(wxFileDialog*)> m_then;
};

// The single-choice dialog: checks its message, caption and choices, picks
// `selection` the way its OK button does, and ends with `answer`.
class ExpectChoice : public wxExpectModalBase<wxSingleChoiceDialog, ExpectChoice> {
public:
    ExpectChoice(const wxString& message, const wxString& caption, const wxArrayString& choices,
                 int selection, int answer = wxID_OK)
        : m_message(message),
          m_caption(caption),
          m_choices(choices),
          m_selection(selection),
          m_answer(answer) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), m_caption);
        wxListBox* list = nullptr;
        bool messageShown = false;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* l = dynamic_cast<wxListBox*>(child)) list = l;
            if (child->GetLabel() == m_message) messageShown = true;
        }
        EXPECT_TRUE(messageShown) << m_message.utf8_string();
        if (list == nullptr) {
            ADD_FAILURE() << "choice dialog without a list";
            return wxID_CANCEL;
        }
        EXPECT_EQ(list->GetStrings(), m_choices);
        dialog->SetSelection(m_selection);
        Access::SetStringSelection(dialog, list->GetString(m_selection));
        return m_answer;
    }

private:
    // The OK button stores the chosen text and then ends the modal loop,
    // which must not run here: store the text the same way.
    struct Access : wxSingleChoiceDialog {
        static void SetStringSelection(wxSingleChoiceDialog* d, const wxString& text) {
            d->*(&Access::m_stringSelection) = text;
        }
    };

    wxString m_message;
    wxString m_caption;
    wxArrayString m_choices;
    int m_selection;
    int m_answer;
};

// Any dialog of type T, handed to `inspect`, then ended with `answer`.
template <class T>
class ExpectInspect : public wxExpectModalBase<T, ExpectInspect<T>> {
public:
    ExpectInspect(std::function<void(T*)> inspect, int answer = wxID_OK)
        : m_inspect(std::move(inspect)), m_answer(answer) {}

protected:
    int OnInvoked(T* dialog) const override {
        m_inspect(dialog);
        return m_answer;
    }

private:
    std::function<void(T*)> m_inspect;
    int m_answer;
};

}  // namespace Varnel::Testing
