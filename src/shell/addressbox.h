#pragma once

#include <QComboBox>

class QAbstractItemView;
class QCompleter;
class QStringListModel;

// The auction pane's address box: an editable text with the list of addresses
// in the order they came. Only Enter opens an address; once the text is
// longer than six characters, the list's entries that start with it are
// offered in a drop-down, which fills the text but never navigates.
class AddressBox : public QComboBox
{
    Q_OBJECT

public:
    explicit AddressBox(QWidget *parent = nullptr);

    static constexpr int kCompletionThreshold = 6;

    // Entries are only ever appended; duplicates are kept.
    void appendToList(const QString &address);
    QStringList entries() const;

    QCompleter *addressCompleter() const { return m_completer; }

Q_SIGNALS:
    // A character key typed in the box; 13 for Enter.
    void KeyPress(int keyAscii);
    // The text changed, by typing or from code.
    void Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Reports a typed character; runs Enter and returns true for it.
    bool takeKey(QKeyEvent *key);
    void offerCompletions(const QString &text);
    // The completion list, made and watched on first need rather than at
    // start, where nothing shows it.
    QAbstractItemView *completionList();

    QCompleter *m_completer;
    QStringListModel *m_completions; // the list without duplicates
    QAbstractItemView *m_completionList = nullptr;
};
