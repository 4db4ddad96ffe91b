#include "frmSpeech.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/common/Settings.h"
#include "Speech.h"

namespace ui {

namespace {

// What 試しに聞く says: one stress told from another.
const char TrySample[] = "hablo, habló";

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

frmSpeech::frmSpeech(QWidget& frame, Speech& speech)
    : QWidget(&frame, Qt::Tool)
    , speech_(speech)
{
    setObjectName(QStringLiteral("frmSpeech"));
    setWindowTitle(QStringLiteral("音声の設定"));

    cboVariety = new QComboBox(this);
    cboVariety->setObjectName(QStringLiteral("cboVariety"));
    // In Settings::SpeechVariety's order.
    cboVariety->addItem(QStringLiteral("スペイン"));
    cboVariety->addItem(QStringLiteral("中南米"));
    cboVariety->setCurrentIndex(Settings::speechVariety() == Settings::SpeechVariety::LatinAmerica ? 1 : 0);
    connect(cboVariety, &QComboBox::currentIndexChanged, this, [](int index) {
        Settings::setSpeechVariety(index == 1 ? Settings::SpeechVariety::LatinAmerica : Settings::SpeechVariety::Spain);
    });
    spnRate = new QSpinBox(this);
    spnRate->setObjectName(QStringLiteral("spnRate"));
    spnRate->setRange(-10, 10);
    spnRate->setValue(Settings::speechRate());
    spnRate->setToolTip(QStringLiteral("-10 がいちばん遅く、10 がいちばん速く、0 がふつうです"));
    connect(spnRate, &QSpinBox::valueChanged, this, [](int rate) { Settings::setSpeechRate(rate); });
    chkDrillSpeaks = new QCheckBox(QStringLiteral("活用練習で答えのあとに表の形を読み上げる(&D)"), this);
    chkDrillSpeaks->setObjectName(QStringLiteral("chkDrillSpeaks"));
    chkDrillSpeaks->setChecked(Settings::drillSpeaks());
    connect(chkDrillSpeaks, &QCheckBox::toggled, this, [](bool on) { Settings::setDrillSpeaks(on); });

    cmdTry = new QPushButton(QStringLiteral("試しに聞く(&T)"), this);
    cmdTry->setObjectName(QStringLiteral("cmdTry"));
    connect(cmdTry, &QPushButton::clicked, this, [this] { speech_.say(QString::fromUtf8(TrySample)); });
    cmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    auto* rows = new QGridLayout;
    rows->addWidget(buddyLabel(QStringLiteral("音声(&V)"), cboVariety, this), 0, 0);
    rows->addWidget(cboVariety, 0, 1);
    rows->addWidget(buddyLabel(QStringLiteral("速さ(&R)"), spnRate, this), 1, 0);
    rows->addWidget(spnRate, 1, 1);
    rows->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdTry);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addWidget(chkDrillSpeaks);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);

    connect(&speech_, &Speech::availabilityChanged, this, [this] { showAvailability(); });
    showAvailability();
    setFocusProxy(cboVariety);
}

void frmSpeech::showAvailability()
{
    switch (speech_.availability()) {
    case Speech::Availability::NotLoaded:
    case Speech::Availability::Available:
        lblStatus->clear();
        break;
    case Speech::Availability::Loading:
        lblStatus->setText(QStringLiteral("音声を準備しています…"));
        break;
    case Speech::Availability::Unavailable:
        lblStatus->setText(speech_.reason());
        break;
    }
    cmdTry->setEnabled(!speech_.unavailable());
    cmdTry->setToolTip(speech_.reason());
}

QWidget* makeSpeechSettings(QWidget& frame, Speech& speech) { return new frmSpeech(frame, speech); }

} // namespace ui
