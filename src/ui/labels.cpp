/*
 * Shrinks a set of labels to one shared font size that all of them fit in, either at once or on
 * the first Show of any of them through a self-deleting filter. Also derives accessible names from
 * label captions with mnemonics.
 */
#include "ui/labels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <limits>

namespace {

constexpr qreal kSmallestPointSize = 6.0;
constexpr qreal kStep = 0.5;

bool fits(const LabelRoom &entry, qreal pointSize)
{
    QFont font = entry.label->font();
    font.setPointSizeF(pointSize);
    const QFontMetrics metrics(font);
    const QString text = entry.label->text();
    if (!entry.label->wordWrap())
        return metrics.horizontalAdvance(text) <= entry.room.width();
    // The rectangle is as wide as the room and taller than any text, so only the width decides
    // where lines wrap. The resulting height is then checked against the room.
    const QRect needed = metrics.boundingRect(QRect(0, 0, entry.room.width(), std::numeric_limits<int>::max() / 2),
                                              Qt::TextWordWrap, text);
    return needed.width() <= entry.room.width() && needed.height() <= entry.room.height();
}

// Fits the labels on the first show of any of them, then goes.
class FitOnFirstShow final : public QObject
{
public:
    // The first label owns the filter, so it is deleted with that label if none is ever shown.
    explicit FitOnFirstShow(const QList<LabelRoom> &labels) : QObject(labels.first().label), m_labels(labels)
    {
        for (const LabelRoom &entry : labels)
            entry.label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            for (const LabelRoom &entry : m_labels)
                entry.label->removeEventFilter(this);
            fitLabelFonts(m_labels);
            // deleteLater is used because this code is still running inside the object's own event
            // filter.
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QList<LabelRoom> m_labels;
};

} // namespace

void fitLabelFontsWhenShown(const QList<LabelRoom> &labels)
{
    if (!labels.isEmpty())
        new FitOnFirstShow(labels); // owned by the first label
}

void fitLabelFonts(const QList<LabelRoom> &labels)
{
    if (labels.isEmpty())
        return;
    // The search starts from the smallest present size, so no label grows.
    qreal size = labels.first().label->font().pointSizeF();
    for (const LabelRoom &entry : labels)
        size = std::min(size, entry.label->font().pointSizeF());
    auto allFit = [&](qreal pointSize) {
        return std::all_of(labels.begin(), labels.end(), [&](const LabelRoom &entry) { return fits(entry, pointSize); });
    };
    // The size steps down by 0.5. For example, 9 goes to 8.5 and then 8 if the labels fit at 8,
    // while 6.2 stops at 6 even if nothing fits. A start at or below 6 is kept unchanged.
    while (size > kSmallestPointSize && !allFit(size))
        size = std::max(kSmallestPointSize, size - kStep);
    // Every label gets the size, even one that fitted before.
    for (const LabelRoom &entry : labels) {
        QFont font = entry.label->font();
        font.setPointSizeF(size);
        entry.label->setFont(font);
    }
}

QString withoutMnemonic(const QString &caption)
{
    // "&&" is a shown ampersand; a single one marks the mnemonic. Plain
    // string work: a regular expression here would load PCRE at every start.
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An "&" followed by another character is dropped and that character kept, so "&&" gives
        // "&" and "Save &As" gives "Save As". An "&" at the end or before a line break stays.
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size() && caption.at(i + 1) != QLatin1Char('\n'))
            ++i;
        text += caption.at(i);
    }
    return text;
}

QString nameFromCaption(const QString &caption)
{
    QString text = withoutMnemonic(caption);
    // The first sentence: up to a full stop, question or exclamation mark
    // that a space follows.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar c = text.at(i);
        // "Password. At least 8 characters." stops at the full stop and gives "Password", while
        // "v1.2" is kept because no space follows the full stop.
        if ((c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!')) && text.at(i + 1).isSpace()) {
            text.truncate(i);
            break;
        }
    }
    text = text.trimmed();
    // This removes every trailing colon or full stop, so "Name::" gives "Name".
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

void nameAfterLabel(QWidget *input, QLabel *label)
{
    label->setBuddy(input);
    const QString name = nameFromCaption(label->text());
    input->setAccessibleName(name);
    // A description is set only when the trimmed caption is more than one character longer than
    // the name.
    if (label->text().trimmed().size() > name.size() + 1)
        input->setAccessibleDescription(label->text().trimmed());
}
