/*
 * Models a frame window (menu, accelerators, toolbar, status bar and one child title) and reports
 * each change to the attached FrameHost, if any. LoadFrame builds the window and sends the host
 * the full state; DestroyWindow tears it down. PostMessage may be called from any thread:
 * postMutex_ guards the queue, hasWindow_ and fhost_, so that posting stops once the window is
 * gone. DrainPostedMessages runs the queued messages on the user-interface thread.
 */
#include "platform/ui/Frame.h"

#include "platform/ui/Services.h"
#include "resources/UiResources.h"

namespace fw {

FrameWnd::~FrameWnd() {
    // When the frame was never created, no host is attached; clearing hasWindow_ here still
    // refuses late posts.
    if (host_) DestroyWindow();
    std::lock_guard<std::mutex> lock(postMutex_);
    hasWindow_ = false;
}

BOOL FrameWnd::LoadFrame(UINT resourceId) {
    if (!menu_.LoadMenu(resourceId)) return FALSE;
    LoadAccelerators(resourceId, accelerators_);
    // hasWindow_ is set only after the window exists, so PostMessage refuses anything sent before
    // then.
    if (!Windows().CreateFrame(*this)) return FALSE;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        hasWindow_ = true;
    }
    if (OnCreate() == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The host learns the whole starting state at once: the menu, the toolbar and every status
    // pane by index.
    if (fhost_) {
        fhost_->MenuChanged();
        fhost_->ToolBarChanged();
        for (int i = 0; i < statusBar_.GetCount(); ++i) fhost_->StatusPaneChanged(i);
    }
    return TRUE;
}

void FrameWnd::AttachFrameHost(FrameHost* host) {
    // PostMessage reads fhost_ under this lock on other threads, so the swap must be made under it
    // too.
    std::lock_guard<std::mutex> lock(postMutex_);
    fhost_ = host;
    AttachHost(host);
}

void FrameWnd::DestroyWindow() {
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        // Posts are refused and queued ones dropped before OnDestroy runs, so none reach a frame
        // being torn down.
        hasWindow_ = false;
        posted_.clear();
    }
    if (!host_) return;
    OnDestroy();
    // The host pointer is kept here so that Destroy can still be called after the frame detaches.
    WindowHost* h = host_;
    {
        // Posting threads wake the host under this lock: once it is null
        // none can reach the host any more.
        std::lock_guard<std::mutex> lock(postMutex_);
        fhost_ = nullptr;
    }
    DetachHost();
    h->Destroy();
}

void FrameWnd::MenuChanged() {
    if (fhost_) fhost_->MenuChanged();
}

void FrameWnd::ToolBarChanged() {
    if (fhost_) fhost_->ToolBarChanged();
}

void FrameWnd::ShowToolBar(bool show) {
    if (toolBar_.visible == show) return;
    toolBar_.visible = show;
    if (fhost_) fhost_->ControlBarsChanged();
}

void FrameWnd::ShowStatusBar(bool show) {
    if (statusBar_.visible == show) return;
    statusBar_.visible = show;
    if (fhost_) fhost_->ControlBarsChanged();
}

void FrameWnd::SetChild(bool present, const std::string& title) {
    if (childPresent_ == present && childTitle_ == title) return;
    childPresent_ = present;
    childTitle_ = title;
    if (fhost_) fhost_->ChildChanged();
}

void FrameWnd::UpdateCommandUI() {
    bool commandsChanged = false;
    auto apply = [&](UINT id, bool& enabled, bool& checked, std::string* text) {
        CmdUI ui = QueryCommand(id);
        // One CommandStatesChanged covers every menu item and button; text is compared only for
        // menu items, since buttons pass no text.
        if (ui.enabled != enabled || (ui.check != 0) != checked) commandsChanged = true;
        enabled = ui.enabled;
        checked = ui.check != 0;
        if (text && ui.textSet && *text != ui.text) {
            *text = ui.text;
            commandsChanged = true;
        }
    };
    menu_.ForEachCommand([&](MenuItem& m) { apply(m.id, m.enabled, m.checked, &m.text); });
    for (ToolButton& b : toolBar_.Buttons()) {
        if (b.style & TBBS_SEPARATOR) continue;
        apply(b.id, b.enabled, b.checked, nullptr);
    }
    // Status panes are reported one at a time by index, apart from the command states.
    if (commandsChanged && fhost_) fhost_->CommandStatesChanged();

    auto& panes = statusBar_.Panes();
    for (size_t i = 0; i < panes.size(); ++i) {
        if (panes[i].indicator == ID_SEPARATOR) continue;
        CmdUI ui(panes[i].indicator);
        // A pane whose indicator has no update rule counts as enabled.
        bool enabled = Commands().Update(ui) ? ui.enabled : true;
        if (enabled != panes[i].enabled) {
            panes[i].enabled = enabled;
            if (fhost_) fhost_->StatusPaneChanged(static_cast<int>(i));
        }
    }
}

bool FrameWnd::OnUserCommand(UINT id) { return ExecuteCommand(id); }

bool FrameWnd::TranslateAccelerator(UINT key, UINT modifiers) {
    for (const Accelerator& a : accelerators_) {
        if (a.key == key && a.modifiers == modifiers) {
            // The first matching accelerator wins, and the key counts as handled whatever the
            // command returns.
            OnUserCommand(a.command);
            return true;
        }
    }
    return false;
}

void FrameWnd::SetMessageText(const std::string& text) { SetStatusPaneText(0, text); }

void FrameWnd::ShowPrompt(UINT commandId) {
    const char* s = res::FindCommandPrompt(commandId);
    std::string prompt = s ? s : "";
    size_t nl = prompt.find('\n');
    // Only the text before the first newline is shown: "Open a file\nOpen" gives "Open a file".
    // With no prompt, "Ready" is shown.
    if (nl != std::string::npos) prompt.resize(nl);
    SetMessageText(prompt.empty() ? IdleMessage() : prompt);
}

void FrameWnd::SetStatusPaneText(int index, const std::string& text) {
    // An out-of-range index is ignored, and an unchanged text sends no notification.
    if (index < 0 || index >= statusBar_.GetCount()) return;
    if (statusBar_.GetPaneText(index) == text) return;
    statusBar_.SetPaneText(index, text);
    if (fhost_) fhost_->StatusPaneChanged(index);
}

void FrameWnd::UpdateStatusBarNow() {
    if (fhost_) fhost_->UpdateStatusBarNow();
    else if (host_) host_->UpdateNow();
}

bool FrameWnd::PostMessage(UINT message, intptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> lock(postMutex_);
    if (!hasWindow_) return false;
    posted_.push_back({message, wParam, lParam});
    // Waking only queues an event for the user-interface thread, so it is
    // done under the lock that keeps the host alive.
    if (fhost_) fhost_->WakeForPosts();
    return true;
}

void FrameWnd::DrainPostedMessages() {
    for (;;) {
        Posted p;
        {
            std::lock_guard<std::mutex> lock(postMutex_);
            // The lock is released before each handler runs, so a handler may post again; those
            // messages are handled in this same loop.
            if (posted_.empty()) return;
            p = posted_.front();
            posted_.pop_front();
        }
        OnPostedMessage(p.message, p.wParam, p.lParam);
    }
}

}  // namespace fw
