/*
 * Builds the about dialog on the shared dialog frame: a painted gradient panel holds the product
 * title, a version label and a clickable site link. The OK action is hidden, so only the close
 * button remains. The version label is filled in each time the window shows, from the build-time
 * version string padded to four parts.
 */
#include "app/uAboutFM.h"

#include <QAction>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#ifndef VELMORA_VERSION
// Used when the build defines no version; versionText then gives 0.0.0.0.
#define VELMORA_VERSION "0.0.0.0"
#endif

const QString TAboutFM::VendorUrl = QStringLiteral("https://velmora.example/");

namespace {
// White at the top fading to light yellow at the bottom.
class TGradientPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(255, 255, 255));
        g.setColorAt(1, QColor(255, 255, 128));
        p.fillRect(rect(), g);
    }
};
}   // namespace

QString TAboutFM::versionText()
{
    QStringList parts = QString::fromLatin1(VELMORA_VERSION).split(QLatin1Char('.'));
    QStringList four;
    for (int i = 0; i < 4; ++i)
        four << QString::number(i < parts.size() ? parts.at(i).toUInt() : 0u);
    return QStringLiteral("Версия ") + four.join(QLatin1Char('.'));
}

TAboutFM::TAboutFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("AboutFM"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *outer = new QVBoxLayout(pnlMain);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new TGradientPanel(pnlMain);
    panel->setObjectName(QStringLiteral("GradientPanel"));
    outer->addWidget(panel);

    auto *lay = new QVBoxLayout(panel);
    lay->setContentsMargins(20, 24, 20, 16);
    lay->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Velmora \nПрограмма управления шиномонтажем"), panel);
    title->setObjectName(QStringLiteral("cxLabel1"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont tf = font();
    tf.setPointSize(14);
    tf.setBold(true);
    title->setFont(tf);

    LabelVersion = new QLabel(panel);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersion->setAlignment(Qt::AlignCenter);
    QFont vf = font();
    vf.setPointSize(10);
    LabelVersion->setFont(vf);

    cxLabel2 = new QLabel(panel);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxLabel2->setAlignment(Qt::AlignCenter);
    cxLabel2->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(VendorUrl, QStringLiteral("velmora.example")));
    cxLabel2->setCursor(Qt::PointingHandCursor);
    cxLabel2->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Activating the rich-text link hands the URL to the desktop's default handler instead of
    // navigating inside the label.
    connect(cxLabel2, &QLabel::linkActivated, this, [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });

    lay->addStretch(1);
    lay->addWidget(title);
    lay->addWidget(LabelVersion);
    lay->addWidget(cxLabel2);
    lay->addStretch(1);

    // The Cancel action, relabelled, is the one button left and closes the dialog.
    actOK->setVisible(false);
    actCancel->setText(QStringLiteral("Закрыть"));
    resize(420, 300);
}

void TAboutFM::FormShow() { LabelVersion->setText(versionText()); }
