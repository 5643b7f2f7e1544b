#include "search/search_view.h"

#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>

#include "chrome/message_box.h"
#include "platform/qt_text.h"
#include "platform/text.h"

namespace {

// Template 141: 128 x 141 dialog units. A rectangle in dialog units, x y width height.
struct DluRect {
  int x, y, w, h;
};
constexpr DluRect kKeywordLabel{8, 8, 49, 8};
constexpr DluRect kKeywordBox{8, 20, 113, 14};
constexpr DluRect kScopeLabel{8, 46, 41, 8};
constexpr DluRect kScopeList{50, 43, 71, 14};  // the closed list; it drops down to 37
constexpr DluRect kStartLabel{8, 69, 41, 8};
constexpr DluRect kStartDate{50, 64, 71, 15};
constexpr DluRect kEndLabel{8, 92, 41, 8};
constexpr DluRect kEndDate{50, 88, 71, 15};
constexpr DluRect kSearchButton{69, 112, 50, 14};
constexpr int kFormWidth = 128;
constexpr int kFormHeight = 141;

// Days a day value can hold (1970 to January 2038 in 32 bits, in any time zone).
const QDate kFirstDay(1970, 1, 2);
const QDate kLastDay(2038, 1, 18);

}  // namespace

CSearchView::CSearchView(MessageBox& messages, QWidget* parent)
    : QWidget(parent), m_messages(messages) {
  setObjectName(QStringLiteral("searchView"));
  QFont face = font();
  face.setPointSize(9);
  setFont(face);
  // The form and its labels on the system's window colour.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Base));
  setPalette(colours);

  const char* const labels[] = {"搜索关键字：", "搜索范围：", "开始时间：", "截止时间："};
  for (int i = 0; i < 4; ++i)
    m_labels[i] = new QLabel(QString::fromUtf8(labels[i]), this);

  m_pKeyword = new QLineEdit(this);
  m_pKeyword->setObjectName(QStringLiteral("ctl%1").arg(kKeywordId));
  m_pKeyword->installEventFilter(this);

  m_pScope = new QComboBox(this);
  m_pScope->setObjectName(QStringLiteral("ctl%1").arg(kScopeId));
  m_pScope->addItems({QStringLiteral("当前频道"), QStringLiteral("全部频道")});
  m_pScope->setCurrentIndex(m_nScope);

  m_dtpStart = MakeDatePicker(m_pStartCheck, kStartId);
  m_dtpEnd = MakeDatePicker(m_pEndCheck, kEndId);

  m_pSearch = new QPushButton(QStringLiteral("立即搜索"), this);
  m_pSearch->setObjectName(QStringLiteral("ctl%1").arg(kSearchId));
  m_pSearch->setDefault(true);
  connect(m_pSearch, &QPushButton::clicked, this, &CSearchView::OnSearch);

  setTabOrder(m_pKeyword, m_pScope);
  setTabOrder(m_pScope, m_pStartCheck);
  setTabOrder(m_pStartCheck, m_dtpStart);
  setTabOrder(m_dtpStart, m_pEndCheck);
  setTabOrder(m_pEndCheck, m_dtpEnd);
  setTabOrder(m_dtpEnd, m_pSearch);
  PlaceControls();
}

QDateEdit* CSearchView::MakeDatePicker(QCheckBox*& check, int id) {
  check = new QCheckBox(this);
  check->setObjectName(QStringLiteral("ctl%1check").arg(id));
  auto* picker = new QDateEdit(QDate::currentDate(), this);
  picker->setObjectName(QStringLiteral("ctl%1").arg(id));
  picker->setDisplayFormat(QStringLiteral("yyyy/M/d"));  // the short date of zh_CN
  picker->setCalendarPopup(true);
  picker->setDateRange(kFirstDay, kLastDay);
  picker->setEnabled(false);
  connect(check, &QCheckBox::toggled, picker, &QWidget::setEnabled);
  return picker;
}

void CSearchView::PlaceControls() {
  // Dialog units as the template's font gives them: a quarter of the average Latin letter's
  // width across, an eighth of the font's height down; narrower across when the pane is
  // narrower than the form, so the controls stay whole.
  const QFontMetrics metrics(font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const double fontBaseX = metrics.horizontalAdvance(letters) / 52.0;
  const double baseX = width() > 0 ? qMin(fontBaseX, width() * 4.0 / kFormWidth) : fontBaseX;
  const double baseY = QFontInfo(font()).pixelSize();
  auto px = [&](const DluRect& r) {
    return QRect(qRound(r.x * baseX / 4), qRound(r.y * baseY / 8), qRound(r.w * baseX / 4),
                 qRound(r.h * baseY / 8));
  };
  const DluRect labelRects[] = {kKeywordLabel, kScopeLabel, kStartLabel, kEndLabel};
  for (int i = 0; i < 4; ++i) {
    // Labels take the height their text needs, centred on the template's line.
    QRect r = px(labelRects[i]);
    const int h = m_labels[i]->sizeHint().height();
    r.setTop(r.center().y() - h / 2);
    r.setHeight(h);
    r.setWidth(qMax(r.width(), m_labels[i]->sizeHint().width()));
    m_labels[i]->setGeometry(r);
  }
  m_pKeyword->setGeometry(px(kKeywordBox));
  m_pScope->setGeometry(px(kScopeList));
  const DluRect dates[] = {kStartDate, kEndDate};
  QCheckBox* checks[] = {m_pStartCheck, m_pEndCheck};
  QDateEdit* pickers[] = {m_dtpStart, m_dtpEnd};
  for (int i = 0; i < 2; ++i) {
    QRect r = px(dates[i]);
    const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, checks[i]) + 3;
    // A date is never cut: where the scaled row is too narrow for it, the row takes the room
    // up to the pane's edge, then from its label's text.
    const int needed = box + pickers[i]->sizeHint().width();
    if (r.width() < needed && width() > 0) {
      const int margin = qRound(8 * baseX / 4) / 2;
      const int right = qMax(r.right(), width() - 1 - margin);
      const int labelEnd = m_labels[2 + i]->geometry().left() + m_labels[2 + i]->sizeHint().width();
      const int left = qMax(labelEnd + 1, qMin(r.left(), right + 1 - needed));
      r.setLeft(left);
      r.setRight(right);
    }
    checks[i]->setGeometry(r.left(), r.top(), box, r.height());
    pickers[i]->setGeometry(r.left() + box, r.top(), r.width() - box, r.height());
  }
  m_pSearch->setGeometry(px(kSearchButton));
}

void CSearchView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceControls();
}

QSize CSearchView::sizeHint() const {
  const QFontMetrics metrics(font());
  const double baseX = metrics.horizontalAdvance(
                           QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                       52.0;
  return QSize(qRound(kFormWidth * baseX / 4),
               qRound(kFormHeight * QFontInfo(font()).pixelSize() / 8.0));
}

void CSearchView::SetSelectionTest(std::function<bool()> hasSelection) {
  m_hasSelection = std::move(hasSelection);
}

std::time_t CSearchView::DayOf(const QCheckBox* check, const QDateEdit* picker) const {
  if (!check->isChecked()) return 0;
  const QDate date = picker->date();  // the time of day plays no part
  std::time_t value = 0;
  return LocalDayValue({date.year(), date.month(), date.day()}, value) ? value : 0;
}

void CSearchView::OnSearch() {
  m_strKeyword = FromQString(m_pKeyword->text());
  m_nScope = m_pScope->currentIndex();
  m_timeStart = DayOf(m_pStartCheck, m_dtpStart);
  m_timeEnd = DayOf(m_pEndCheck, m_dtpEnd);

  SearchInput input;
  input.strKeyword = m_strKeyword;
  input.nScope = m_nScope;
  input.timeStart = m_timeStart;
  input.timeEnd = m_timeEnd;
  input.bChannelChosen = m_hasSelection && m_hasSelection();
  SearchValues values;
  const SearchRefusal refusal = PrepareSearch(input, values);
  m_strKeyword = Trim(m_strKeyword);
  if (refusal != SearchRefusal::kNone) {
    m_messages.Warn(this, ToQString(RefusalText(refusal)));
    if (refusal == SearchRefusal::kNoKeyword) m_pKeyword->setFocus();
    return;
  }
  m_strKeyword = values.strKeyword;
  m_timeStart = values.timeStart;
  m_timeEnd = values.timeEnd;
  emit searchRequested();
}

SearchValues CSearchView::GetSearchValues() const {
  SearchValues values;
  values.strKeyword = m_strKeyword;
  values.nScope = m_nScope;
  values.timeStart = m_timeStart;
  values.timeEnd = m_timeEnd;
  return values;
}

bool CSearchView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_pKeyword) return QWidget::eventFilter(watched, event);
  // Every key typed into the keyword box is the box's: no accelerator of the window (F2, F3,
  // F5, F6, the editing keys) takes it first, and Tab and Enter neither move the focus nor
  // press the search button.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
        key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
      return true;
    if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::AltModifier) {
      m_pKeyword->undo();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CSearchView::keyPressEvent(QKeyEvent* event) {
  // What the keyword box leaves goes no further.
  if (m_pKeyword->hasFocus()) {
    event->accept();
    return;
  }
  // Elsewhere on the form Enter presses the default button, as in a dialog.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    m_pSearch->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CSearchView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The pane shown again (not the window coming back from the task bar): no dates.
  if (!event->spontaneous()) {
    m_pStartCheck->setChecked(false);
    m_pEndCheck->setChecked(false);
  }
}
