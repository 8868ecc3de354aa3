#pragma once

#include <QDialog>

#include <functional>

namespace kestro::gui {

// Every modal window goes through showModal, so tests can fill a window and press its buttons
// while it is open: a queued hook receives the shown dialog instead of a nested event loop.
using ModalHook = std::function<void(QDialog&)>;

// Shows the dialog modally and answers its result code. With a hook queued, the hook runs on the
// shown dialog; a dialog the hook leaves open is rejected.
int showModal(QDialog& dialog);

// Hooks are used once each, first queued first used.
void queueModalHook(ModalHook hook);
void clearModalHooks();
int pendingModalHooks();
// Tests set this so that a modal window without a hook is rejected (and reported) instead of
// blocking the run; `unhooked`, when given, is called with each such window (tests fail there).
void requireModalHooks(bool required, std::function<void(const QDialog&)> unhooked = {});

// The main window that owns modal windows and hosts the children (nullptr before it exists).
QWidget* mainWindow();
void setMainWindow(QWidget* window);

} // namespace kestro::gui
