/*
 * Builds the fixed "关于" box in its constructor and runs it modally from RunAboutBox. A
 * process-wide flag, set just around exec(), keeps a second request from stacking another box on
 * the first; a dialog shown without RunAboutBox does not set it.
 */
#include "dialogs/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialog_fields.h"
#include "version.h"

namespace {

bool g_aboutBoxOpen = false;  // touched on the user-interface thread only

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialog100"));
  setWindowTitle(QStringLiteral("关于"));

  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("砾舟RSS阅读器"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  texts->addWidget(title);
  texts->addWidget(new QLabel(QStringLiteral("版本：" GLEANPOST_VERSION), this));
  texts->addWidget(new QLabel(QStringLiteral("版权所有 (C) Gleanpost 项目"), this));
  texts->addWidget(new QLabel(QStringLiteral("Gleanpost 项目的全体贡献者"), this));

  auto* top = new QHBoxLayout;
  top->addWidget(dialog_fields::MakePicture(QStringLiteral(":/icons/gleanpost.svg"), 32, 32, this),
                 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(texts, 1);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
      ->setObjectName("button1");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addWidget(dialog_fields::MakeRule(this));
  layout->addWidget(buttons);
  // The width is at least 255 pixels and the height is what the layout asks for, so this has to
  // come after the last widget is added.
  setFixedSize(sizeHint().expandedTo(QSize(255, 0)));
}

void CAboutDlg::RunAboutBox() {
  // exec() runs its own event loop, so a menu can call this again while the first call is still
  // waiting below.
  if (g_aboutBoxOpen) return;
  g_aboutBoxOpen = true;
  CAboutDlg box;
  box.exec();
  g_aboutBoxOpen = false;
}

bool CAboutDlg::IsAboutBoxOpen() { return g_aboutBoxOpen; }
