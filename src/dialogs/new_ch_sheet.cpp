/*
 * Builds the two-page add-channel wizard and puts page checks on its navigation. The constructor
 * hands page 2 to page 1 and copies the default interval and item limit into page 2; this has to
 * precede page 2's first showing, since its initializePage fills the controls from those members.
 * DoModal runs the event loop, in which Finish arrives at accept, the replacement Back button at
 * GoBack and page changes at OnPageChanged.
 */
#include "dialogs/new_ch_sheet.h"

#include <utility>

#include <QAbstractButton>

#include "dialogs/new_ch_page1.h"
#include "dialogs/new_ch_page2.h"

namespace {

enum PageId { kPage1 = 0, kPage2 = 1 };

}  // namespace

CNewChSheet::CNewChSheet(QWidget* parent, int selectPage, MessageBox& messages,
                         const AppSettings& settings, const ChannelEntries& entries,
                         std::function<QStringList()> topLevelLabels)
    : QWizard(parent),
      m_page1(new CNewChPage1(messages, entries)),
      m_page2(new CNewChPage2(messages, std::move(topLevelLabels))) {
  setObjectName(QStringLiteral("newChannelSheet"));
  setWizardStyle(QWizard::ClassicStyle);
  m_page1->SetPage2(m_page2);
  m_page2->m_nMaxItems = settings.m_nMaxSave;
  m_page2->m_nInterval = settings.m_nTTU;
  // Finish can be pressed on page 1 too (it downloads, then ends the wizard).
  m_page1->setFinalPage(true);
  setPage(kPage1, m_page1);
  setPage(kPage2, m_page2);
  setStartId(selectPage == kPage2 ? kPage2 : kPage1);
  setOptions(QWizard::HaveFinishButtonOnEarlyPages | QWizard::HaveNextButtonOnLastPage |
             QWizard::HaveCustomButton1 | QWizard::NoDefaultButton);
  // The wizard's own Back does not check the page it leaves; ours does.
  setButtonText(QWizard::CustomButton1, buttonText(QWizard::BackButton));
  // The built-in BackButton is left out of this layout, so CustomButton1 is the one Back the user
  // sees.
  setButtonLayout({QWizard::Stretch, QWizard::CustomButton1, QWizard::NextButton,
                   QWizard::FinishButton, QWizard::CancelButton});
  connect(this, &QWizard::customButtonClicked, this, [this](int which) {
    if (which == QWizard::CustomButton1) GoBack();
  });
  connect(this, &QWizard::currentIdChanged, this, &CNewChSheet::OnPageChanged);
}

int CNewChSheet::DoModal() { return exec() == QDialog::Accepted ? ID_WIZFINISH : IDCANCEL; }

void CNewChSheet::accept() {
  if (currentId() == kPage1) {
    m_page1->OnWizardFinish();
    return;
  }
  // Leads to QWizard::done, which runs page 2's validatePage first and keeps the wizard open when
  // that returns false.
  QWizard::accept();
}

void CNewChSheet::GoBack() {
  // A refused item limit returns here, before the page changes, so the user stays on page 2.
  if (currentId() != kPage2 || !m_page2->OnWizardBack()) return;
  back();
  m_page1->OnSetActive();  // the wizard shows a page it goes back to without initialising it
}

void CNewChSheet::OnPageChanged(int id) {
  setWindowTitle(id == kPage2 ? QStringLiteral("频道属性") : QStringLiteral("添加频道"));
  if (QAbstractButton* backButton = button(QWizard::CustomButton1))
    backButton->setEnabled(id == kPage2);
}
