#include "app/about_dlg.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "panel/texts.h"

namespace kvt {

static const char* const kVersionText = KVT_VERSION " 版";
static const char* const kAboutLine2 = "电动位移台控制面板";

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    const QString product = QString::fromUtf8(kProductName);
    setWindowTitle(QStringLiteral("关于 ") + product);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringList{QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                        QStringLiteral("Noto Sans CJK SC")},
            9);
    setFont(f);

    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/stagectrl_icon.png")).pixmap(32, 32));
    auto* name = new QLabel(product + QLatin1Char(' ') + QString::fromUtf8(kVersionText));
    name->setObjectName(QStringLiteral("versionLine"));
    auto* line2 = new QLabel(QString::fromUtf8(kAboutLine2));
    auto* ok = new QPushButton(QStringLiteral("确定"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(line2, 1, 1);
    grid->addWidget(ok, 0, 2, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(14);
    setFixedSize(400, 96);
}

}  // namespace kvt
