/*
 * Fills a fixed-size box with the icon, the product name and version, a short description and an
 * OK button. The constructor does all the work, and closing is left to QDialog.
 */
#include "app/about_dlg.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "qtio/language.h"
#include "base/texts.h"

namespace kvt {


CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    const QString product = QString::fromUtf8(kProductName);
    setWindowTitle(ui(KVT_TR("关于 %1")).arg(product));
    // Naming the flags replaces the dialog's default set, so the title bar asks for a title and a
    // close button and nothing more.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringList{QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                        QStringLiteral("Noto Sans CJK SC")},
            9);
    setFont(f);

    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/stagectrl_icon.png")).pixmap(32, 32));
    auto* name = new QLabel(product + QLatin1Char(' ') + ui(KVT_TR("%1 版")).arg(QStringLiteral(KVT_VERSION)));
    name->setObjectName(QStringLiteral("versionLine"));
    auto* line2 = new QLabel(ui(KVT_TR("电动位移台控制面板")));
    auto* ok = new QPushButton(ui(KVT_TR("确定")));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The labels and the button are made without a parent; adding them to this grid makes them the
    // dialog's children, which it deletes.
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
