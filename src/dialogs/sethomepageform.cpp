/*
 * Edits the single line of the start-page file. Building the window fills the text field from the
 * file when the file exists, and the button writes the field back and closes the window. A failed
 * write shows its message and leaves the window open with the typed text, so the user can try
 * again.
 */
#include "dialogs/sethomepageform.h"

#include "settings/codepage.h"
#include "settings/textfilestore.h"
#include "ui/failuremessage.h"
#include "ui/imagelist.h"
#include "ui/labels.h"
#include "ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

setHomepageForm::setHomepageForm(const QString &programFolder, QObject *parent)
    : LazyWindow(parent), m_programFolder(programFolder)
{
}

QString setHomepageForm::homepagePath() const
{
    return settingsFilePath(m_programFolder, QLatin1String(settingsfiles::kAuctionStart));
}

QWidget *setHomepageForm::firstFocus() const
{
    return setHomepageTextField;
}

QWidget *setHomepageForm::buildWindow()
{
    auto *w = new DialogWindow;
    w->setObjectName(QStringLiteral("setHomepageForm"));
    w->setWindowTitle(tr("Set Homepage"));
    w->setWindowIcon(programIcon());
    w->setFixedSize(twipsToPixels(4680), twipsToPixels(3090));

    auto *label1 = new QLabel(tr("Set your eBay homepage. International users can choose a national "
                                             "eBay site below instead of www.ebay.com."),
                              w);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1->setGeometry(twipsRect(600, 480, 3615, 615));

    setHomepageTextField = new QLineEdit(w);
    setHomepageTextField->setObjectName(QStringLiteral("setHomepageTextField"));
    setHomepageTextField->setGeometry(twipsRect(540, 1560, 3735, 285));
    nameAfterLabel(setHomepageTextField, label1);

    auto *label2 = new QLabel(tr("(Example: https://www.ebay.co.uk/)"), w);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(twipsRect(1080, 2040, 2655, 255));
    label2->setAlignment(Qt::AlignCenter);
    fitLabelFonts({{label1, label1->size()}, {label2, label2->size()}});

    Command1 = new QPushButton(tr("Set Homepage"), w);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(660, 2400, 3495, 375));
    // Pressed by Enter only when it has the focus, never from the text field.
    Command1->setAutoDefault(true);
    connect(Command1, &QPushButton::clicked, this, &setHomepageForm::Command1_Click);
    return w;
}

// Runs before the window is shown; with no file the field stays empty.
void setHomepageForm::Form_Load()
{
    if (File_Exists(homepagePath()))
        loadHomepage();
}

void setHomepageForm::loadHomepage()
{
    setHomepageTextField->setText(ReadTextFileContentsQuiet(homepagePath()));
}

// Returns when no window is open, as the field's guarded pointer is then null.
void setHomepageForm::Command1_Click()
{
    if (!isOpen())
        return;
    // Characters the file cannot hold are stored as the address's
    // percent-encoded form: the same page, and nothing turned into "?".
    const QString homepage = cp1252::percentEncodeOthers(setHomepageTextField->text());
    // For example, a field holding U+0434 is stored with that letter as %D0%B4, its two UTF-8
    // bytes, while a letter the code page holds, such as ü, stays as it is.
    if (const Status written = WriteTextFileContents(homepage, homepagePath(), false); !written) {
        showFailure(window(), written.failure().message());
        return;
    }
    // Closed only after a successful write, so a closed window means the file holds the new
    // address.
    close();
}
