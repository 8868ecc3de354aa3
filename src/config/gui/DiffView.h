#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QTextBrowser;

namespace kestro::gui {

// Shows the differences between two texts, side by side or unified (a choice of the operator,
// "cmbDiffLayout"), changed lines marked in colour. Read-only.
class DiffView : public QWidget {
    Q_OBJECT
public:
    explicit DiffView(QWidget* parent = nullptr);

    // oldName, newName: what the two sides are ("Broker's current text", "After saving").
    void setTexts(const QString& oldText, const QString& newText, const QString& oldName,
                  const QString& newName);
    // Shows a sentence instead of differences (nothing to compare, or why not).
    void showNote(const QString& note);
    void setUnified(bool unified);
    bool isUnified() const;
    // What is shown, as plain text (for tests and copying).
    QString shownText() const;
    QString summary() const;
    // The two texts compared, exactly as given.
    const QString& oldText() const { return m_old; }
    const QString& newText() const { return m_new; }
    // How many lines differ (removed plus added).
    int changedLines() const { return m_changed; }

private:
    void render();

    QString m_old;
    QString m_new;
    QString m_oldName;
    QString m_newName;
    int m_changed = 0;
    QString m_note;
    QComboBox* cmbDiffLayout;
    QLabel* lblSummary;
    QTextBrowser* txtDiff;
};

} // namespace kestro::gui
