#pragma once

#include <QComboBox>

class QAbstractItemView;
class QCompleter;
class QStringListModel;

// The auction pane's address box: an editable text with the list of addresses
// in the order they came. Only Enter opens an address; once the text is
// longer than six characters, the list's entries that start with it are
// offered in a drop-down, which fills the text but never navigates.
//
// The box shows the page's address until the user changes its text (typing,
// pasting, picking from a list); from then on the text is the user's, and
// the page's loads, its frames' and its reloads leave it alone, until Enter
// opens it or the page's address is put back (Escape, a command that
// navigates the pane).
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

    // The page has reached this address: shown unless the text is the user's.
    void followPage(const QString &address);
    // Shows the page's address again, and follows the page from now on.
    void putBackPageAddress(const QString &address);
    // Enter has asked the pane to open the text: it stays until the pane
    // starts loading, so that the page still shown cannot put its own back.
    void openingTyped();
    void paneStartedLoading();
    // Whether the text is the user's rather than the page's address.
    bool isUsers() const { return m_holder != Holder::Page; }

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
    // Sets the text from code; an address selected whole stays selected, for
    // the user to type over.
    void replaceText(const QString &text);
    // The completion list, made and watched on first need rather than at
    // start, where nothing shows it.
    QAbstractItemView *completionList();

    enum class Holder { Page, User, Opening };
    Holder m_holder = Holder::Page;
    QCompleter *m_completer;
    QStringListModel *m_completions; // the list without duplicates
    QAbstractItemView *m_completionList = nullptr;
};
