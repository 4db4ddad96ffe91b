#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace ui {

class Speech;

// 音声の設定: the voice's variety, its rate, and whether the drill speaks;
// each kept in the settings as it is changed. A tool window of the frame's.
class frmSpeech : public QWidget {
public:
    frmSpeech(QWidget& frame, Speech& speech);

    QComboBox* cboVariety = nullptr;
    QSpinBox* spnRate = nullptr;
    QCheckBox* chkDrillSpeaks = nullptr;
    QPushButton* cmdTry = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblStatus = nullptr;

private:
    void showAvailability();
    Speech& speech_;
};

// Made on first use, as the other tool windows are.
QWidget* makeSpeechSettings(QWidget& frame, Speech& speech);

} // namespace ui
