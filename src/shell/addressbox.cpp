#include "shell/addressbox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

AddressBox::AddressBox(QWidget *parent)
    : QComboBox(parent), m_completer(new QCompleter(this)), m_completions(new QStringListModel(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // the box's own completer would complete from the first letter
    setMaxVisibleItems(20);

    m_completer->setModel(m_completions);
    m_completer->setCaseSensitivity(Qt::CaseSensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setWidget(lineEdit());
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &entry) { setEditText(entry); });

    // Keys reach the text, or the completion list while it is open; Enter
    // is taken in both places, so that it runs once and only here.
    lineEdit()->installEventFilter(this);
    m_completer->popup()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &AddressBox::offerCompletions);
    connect(this, &QComboBox::editTextChanged, this, &AddressBox::Change);
}

bool AddressBox::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *list = m_completer->popup();
    if ((watched == lineEdit() || watched == list) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The highlighted suggestion, if any, becomes the text that Enter
            // opens. Taken here: neither the list nor the combo box hands the
            // key on a second time.
            if (list->isVisible()) {
                if (const QModelIndex highlighted = list->currentIndex(); highlighted.isValid())
                    setEditText(highlighted.data(m_completer->completionRole()).toString());
                list->hide();
            }
            Q_EMIT KeyPress(13);
            return true;
        }
        if (!key->text().isEmpty())
            Q_EMIT KeyPress(key->text().at(0).unicode());
    }
    return QComboBox::eventFilter(watched, event);
}

void AddressBox::appendToList(const QString &address)
{
    const QString text = currentText();
    addItem(address);
    // The first entry would otherwise become the current item and its text.
    setEditText(text);
    if (!m_completions->stringList().contains(address)) {
        const int row = m_completions->rowCount();
        m_completions->insertRows(row, 1);
        m_completions->setData(m_completions->index(row), address);
    }
}

QStringList AddressBox::entries() const
{
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list.append(itemText(i));
    return list;
}

void AddressBox::offerCompletions(const QString &text)
{
    if (text.size() > kCompletionThreshold) {
        m_completer->setCompletionPrefix(text);
        if (m_completer->completionCount() > 0) {
            m_completer->complete();
            return;
        }
    }
    m_completer->popup()->hide();
}
