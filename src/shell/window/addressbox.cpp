#include "shell/window/addressbox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

AddressBox::AddressBox(QWidget *parent)
    : QComboBox(parent), m_completer(new QCompleter(this)), m_completions(new QStringListModel(this))
{
    // The box's own completer would complete from the first letter. A line
    // edit that brings a completer keeps the box from making one at all.
    auto *edit = new QLineEdit(this);
    edit->setCompleter(m_completer);
    setLineEdit(edit);
    edit->setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);

    m_completer->setModel(m_completions);
    m_completer->setCaseSensitivity(Qt::CaseSensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setWidget(lineEdit());
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &entry) {
        m_holder = Holder::User;
        setEditText(entry);
    });

    // Keys come to the box, which hands them to its text, or to the
    // completion list while it is open; they are taken wherever they come.
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        m_holder = Holder::User;
        offerCompletions(text);
    });
    // An entry picked from the drop-down list.
    connect(this, &QComboBox::activated, this, [this] { m_holder = Holder::User; });
    connect(this, &QComboBox::editTextChanged, this, &AddressBox::Change);
}

bool AddressBox::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == lineEdit() || watched == m_completionList) && event->type() == QEvent::KeyPress
        && takeKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void AddressBox::keyPressEvent(QKeyEvent *event)
{
    if (!takeKey(event))
        QComboBox::keyPressEvent(event);
}

bool AddressBox::takeKey(QKeyEvent *key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        if (!key->text().isEmpty())
            Q_EMIT KeyPress(key->text().at(0).unicode());
        return false;
    }
    // The highlighted suggestion, if any, becomes the text that Enter opens.
    // Taken here: neither the list, the combo box nor the text hands the key
    // on, so Enter runs once.
    QAbstractItemView *list = completionList();
    if (list->isVisible()) {
        if (const QModelIndex highlighted = list->currentIndex(); highlighted.isValid())
            setEditText(highlighted.data(m_completer->completionRole()).toString());
        list->hide();
    }
    Q_EMIT KeyPress(13);
    key->accept();
    return true;
}

void AddressBox::appendToList(const QString &address)
{
    const QString text = currentText();
    addItem(address);
    // The first entry would otherwise become the current item and its text.
    if (currentText() != text)
        replaceText(text);
    if (!m_completions->stringList().contains(address)) {
        const int row = m_completions->rowCount();
        m_completions->insertRows(row, 1);
        m_completions->setData(m_completions->index(row), address);
    }
}

void AddressBox::followPage(const QString &address)
{
    // The same address again (a frame, a reload) leaves the text as it is,
    // selection included: a user who selected it to type over it still can.
    if (m_holder == Holder::Page && currentText() != address)
        replaceText(address);
}

void AddressBox::replaceText(const QString &text)
{
    const bool allSelected = lineEdit()->hasSelectedText() && lineEdit()->selectedText() == currentText();
    setEditText(text);
    if (allSelected)
        lineEdit()->selectAll();
}

void AddressBox::putBackPageAddress(const QString &address)
{
    m_holder = Holder::Page;
    setEditText(address);
}

void AddressBox::openingTyped()
{
    m_holder = Holder::Opening;
}

void AddressBox::paneStartedLoading()
{
    if (m_holder == Holder::Opening)
        m_holder = Holder::Page;
}

QStringList AddressBox::entries() const
{
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list.append(itemText(i));
    return list;
}

QAbstractItemView *AddressBox::completionList()
{
    if (!m_completionList) {
        m_completionList = m_completer->popup();
        m_completionList->installEventFilter(this);
    }
    return m_completionList;
}

void AddressBox::offerCompletions(const QString &text)
{
    QAbstractItemView *list = completionList();
    if (text.size() > kCompletionThreshold) {
        m_completer->setCompletionPrefix(text);
        if (m_completer->completionCount() > 0) {
            m_completer->complete();
            return;
        }
    }
    list->hide();
}
