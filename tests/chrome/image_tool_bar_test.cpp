// The true-colour toolbar's picture transforms, sizes and background, and the choice of menu
// picture by entry state.

#include "chrome/image_tool_bar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include "chrome/menu_images.h"

class ImageToolBarTest : public QObject {
  Q_OBJECT

 private slots:
  // Both transforms cut the result instead of rounding it: 180.6 becomes 180. White and black stay
  // as they are because 0 and 1 are unchanged by the square root and by the power 1.4.
  void Transforms_data() {
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QRgb>("disabled");
    QTest::addColumn<QRgb>("hot");
    QTest::newRow("white stays white")
        << qRgb(255, 255, 255) << qRgb(255, 255, 255) << qRgb(255, 255, 255);
    QTest::newRow("black stays black") << qRgb(0, 0, 0) << qRgb(0, 0, 0) << qRgb(0, 0, 0);
    // L = 76.245, 255 * sqrt(76.245 / 255) = 139.4
    QTest::newRow("red") << qRgb(255, 0, 0) << qRgb(139, 139, 139) << qRgb(255, 0, 0);
    // 255 * (128 / 255)^1.4 = 97.2; L = 128, 255 * sqrt(128 / 255) = 180.6
    QTest::newRow("grey 128") << qRgb(128, 128, 128) << qRgb(180, 180, 180) << qRgb(97, 97, 97);
    // L = 0.587 * 200 + 0.114 * 64 = 124.696 -> 178.3; hot: 200 -> 181.5, 64 -> 36.3
    QTest::newRow("green and blue") << qRgb(0, 200, 64) << qRgb(178, 178, 178) << qRgb(0, 181, 36);
    // The colours equal those of the grey row, so alpha is carried over and not mixed into the
    // sums.
    QTest::newRow("alpha is kept")
        << qRgba(128, 128, 128, 77) << qRgba(180, 180, 180, 77) << qRgba(97, 97, 97, 77);
  }
  void Transforms() {
    QFETCH(QRgb, pixel);
    QFETCH(QRgb, disabled);
    QFETCH(QRgb, hot);
    QCOMPARE(DisabledPixel(pixel), disabled);
    QCOMPARE(HotPixel(pixel), hot);
    // Over a picture: the colours are taken un-premultiplied, whatever the picture's format.
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, pixel);
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Translucent pixels are left out: at alpha 77 a 128 is stored premultiplied as 39 and comes
    // back as 129, so the expected values would no longer fit.
    if (qAlpha(pixel) == 255) {
      QCOMPARE(DisabledImage(premultiplied).pixel(0, 0), disabled);
      QCOMPARE(HotImage(premultiplied).pixel(0, 0), hot);
    }
    QCOMPARE(DisabledImage(image).pixel(0, 0), disabled);
  }

  // A button is 8 wider and 7 higher than its picture: 24 gives 32 x 31 and 16 gives 24 x 23.
  void ButtonSizesFollowThePictures_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<QSize>("button");
    QTest::newRow("24") << 24 << QSize(32, 31);
    QTest::newRow("16") << 16 << QSize(24, 23);
  }
  void ButtonSizesFollowThePictures() {
    QFETCH(int, side);
    QFETCH(QSize, button);
    CImageToolBar toolBar(QStringLiteral("t"));
    toolBar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction action(QStringLiteral("a"));
    const ToolBarResource resource{side, side, {{1, ":/icons/toolbar_help.svg"}}};
    QVERIFY(toolBar.LoadImageToolBar(resource, [&](int) { return &action; }));
    QCOMPARE(toolBar.ButtonSize(), button);
    toolBar.show();
    // The button gets its size from the toolbar's layout, so the toolbar has to be shown before
    // that size is read; ButtonSize() is available earlier.
    QVERIFY(QTest::qWaitForWindowExposed(&toolBar));
    QCOMPARE(toolBar.widgetForAction(&action)->size(), button);
    QCOMPARE(toolBar.GetImageList(CImageToolBar::kNormal)->at(0).size(), QSize(side, side));
  }

  // Each command's button shows its picture, a darker one under the pointer (Active) and a grey
  // one when disabled; separators take no picture.
  void ButtonsShowTheDerivedPictures() {
    CImageToolBar toolBar(QStringLiteral("t"));
    QAction help(QStringLiteral("h"));
    QAction search(QStringLiteral("s"));
    const ToolBarResource resource{
        16, 16, {{7, ":/icons/toolbar_help.svg"}, {0, nullptr}, {9, ":/icons/toolbar_search.svg"}}};
    QVERIFY(toolBar.LoadImageToolBar(resource, [&](int id) {
      return id == 7 ? &help : id == 9 ? &search : nullptr;
    }));
    // Indexes count pictures, not entries: the separator between the two takes none, so 9 follows
    // 7 directly as 1. An id that is not on the toolbar gives -1, and a list number such as 3 or
    // -1 gives a null list.
    QCOMPARE(toolBar.ImageIndex(7), 0);
    QCOMPARE(toolBar.ImageIndex(9), 1);
    QCOMPARE(toolBar.ImageIndex(8), -1);
    QVERIFY(toolBar.GetImageList(3) == nullptr);
    QVERIFY(toolBar.GetImageList(-1) == nullptr);
    for (QAction* action : {&help, &search}) {
      // The fixed ratio of 1.0 asks for 16 x 16 pixels on any screen, and ARGB32 makes pixel()
      // return plain, un-premultiplied colours.
      const auto shown = [action](QIcon::Mode mode) {
        return action->icon()
            .pixmap(QSize(16, 16), 1.0, mode)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
      };
      const QImage normal = shown(QIcon::Normal);
      const QImage hot = shown(QIcon::Active);
      const QImage grey = shown(QIcon::Disabled);
      int darker = 0;
      int opaque = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const QRgb n = normal.pixel(x, y);
          // Soft edges are skipped because their colours may shift by rounding when they pass
          // through premultiplied storage. The counts checked after the loops make sure that the
          // comparison did not pass on an empty set.
          if (qAlpha(n) != 255) continue;
          ++opaque;
          const QRgb h = hot.pixel(x, y);
          QVERIFY(qRed(h) <= qRed(n) && qGreen(h) <= qGreen(n) && qBlue(h) <= qBlue(n));
          darker += h != n ? 1 : 0;
          const QRgb g = grey.pixel(x, y);
          QVERIFY(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g));
        }
      }
      QVERIFY(opaque > 0);
      QVERIFY(darker > 0);
    }
    QVERIFY(!toolBar.LoadImageToolBar({16, 16, {{1, ":/icons/no_such_picture.svg"}}}, nullptr));
  }

  void BackgroundIsAGradientUnlessTheColoursAgree() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
      // The inner scope ends this painter before the image is read and before the second painter
      // starts; a QImage takes one active painter at a time.
      QPainter painter(&image);
      QVERIFY(!PaintGradientBackground(painter, image.rect(), QColor(200, 200, 200),
                                       QColor(200, 200, 200)));
    }
    QCOMPARE(image.pixel(5, 5), qRgb(255, 0, 255));  // not painted
    {
      QPainter painter(&image);
      // k = 20 steps over 20 rows: one row each, from the face colour down.
      QVERIFY(PaintGradientBackground(painter, image.rect(), QColor(200, 180, 100),
                                      QColor(220, 190, 100)));
    }
    // Row y adds y / 20 of the difference: row 10 gives 200 + 10 = 210 and 180 + 5 = 185, row 19
    // gives 219 and 189.5 cut to 189. The end colour itself is not reached.
    QCOMPARE(image.pixel(0, 0), qRgb(200, 180, 100));
    QCOMPARE(image.pixel(39, 10), qRgb(210, 185, 100));
    QCOMPARE(image.pixel(0, 19), qRgb(219, 189, 100));
  }

  void MenuPictureFollowsTheEntryState_data() {
    QTest::addColumn<bool>("grey");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("list");
    QTest::newRow("normal") << false << false << int(CImageToolBar::kNormal);
    QTest::newRow("selected") << false << true << int(CImageToolBar::kHot);
    QTest::newRow("grey") << true << false << int(CImageToolBar::kDisabled);
    // Disabled wins over selected, so a grey entry keeps its grey picture when it is highlighted.
    QTest::newRow("grey and selected") << true << true << int(CImageToolBar::kDisabled);
  }
  void MenuPictureFollowsTheEntryState() {
    QFETCH(bool, grey);
    QFETCH(bool, selected);
    QFETCH(int, list);
    QCOMPARE(CMenuImages::ImageListFor(grey, selected), list);

    CImageToolBar toolBar(QStringLiteral("136"));
    QVERIFY(toolBar.LoadImageToolBar({16, 16, {{42, ":/icons/toolbar_update_all.svg"}}}, nullptr));
    CMenuImages images;
    QVERIFY(images.MenuImage(42, grey, selected) == nullptr);  // no toolbar registered yet
    images.AddMenuImageToolBar(&toolBar);
    QCOMPARE(*images.MenuImage(42, grey, selected), toolBar.GetImageList(list)->at(0));
    QVERIFY(images.MenuImage(43, grey, selected) == nullptr);

    // What the menu really draws: the entry's picture in that state.
    QMenu menu;
    QAction* before = menu.addAction(QStringLiteral("另一项"));
    // The entry's data holds the command id, which is how its picture is found.
    before->setData(43);
    QAction* entry = menu.addAction(QStringLiteral("全部更新"));
    entry->setData(42);
    entry->setEnabled(!grey);
    // The test makes no call to Decorate() here, so the pictures checked below have to come from
    // Watch() and the opening of the menu.
    images.Watch(&menu);
    menu.popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(entry->isIconVisibleInMenu());
    QVERIFY(!before->isIconVisibleInMenu());  // its command is on no registered toolbar
    if (selected) menu.setActiveAction(entry);
    const QImage shot = menu.grab().toImage();
    const QImage& expected = toolBar.GetImageList(list)->at(0);
    QVERIFY(Contains(shot, menu.actionGeometry(entry), expected));
    for (int other = 0; other < 3; ++other) {
      const QImage& form = toolBar.GetImageList(other)->at(0);
      // Two states can yield the same picture, and then finding it proves nothing, so only a
      // differing one must be absent.
      if (other != list && form != expected)
        QVERIFY(!Contains(shot, menu.actionGeometry(entry), form));
    }
    menu.close();
  }

  void SwitchedOffMenusGetNoPictures() {
    CImageToolBar toolBar(QStringLiteral("136"));
    QVERIFY(toolBar.LoadImageToolBar({16, 16, {{42, ":/icons/toolbar_update_all.svg"}}}, nullptr));
    CMenuImages images;
    images.AddMenuImageToolBar(&toolBar);
    QMenu menu;
    QAction* entry = menu.addAction(QStringLiteral("全部更新"));
    entry->setData(42);
    // Decorate() obeys this switch at the time of the call: 0 leaves the entry bare, and after
    // setting it to 1 a second call on the same menu adds the picture. The menu need not be open.
    images.m_bMenuImages = 0;
    images.Decorate(&menu);
    QVERIFY(!entry->isIconVisibleInMenu());
    images.m_bMenuImages = 1;
    images.Decorate(&menu);
    QVERIFY(entry->isIconVisibleInMenu());
  }

 private:
  // Whether `picture` lies, pixel for pixel over its opaque part, somewhere inside `area`.
  static bool Contains(const QImage& shot, const QRect& area, const QImage& picture) {
    const QImage screen = shot.convertToFormat(QImage::Format_RGB32);
    // bottom() is the last row inside, hence the + 1. In an area of 24 rows a picture of 16 is
    // tried at offsets 0 to 8.
    for (int y = area.top(); y + picture.height() <= area.bottom() + 1; ++y) {
      for (int x = area.left(); x + picture.width() <= area.right() + 1; ++x) {
        if (Matches(screen, x, y, picture)) return true;
      }
    }
    return false;
  }
  // Compares the picture with the screen at one offset. Pixels that are not opaque are skipped,
  // since they show a blend with the menu's background, and each channel may differ by 1 for
  // rounding.
  static bool Matches(const QImage& screen, int x0, int y0, const QImage& picture) {
    int compared = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb p = picture.pixel(x, y);
        if (qAlpha(p) != 255) continue;
        const QRgb s = screen.pixel(x0 + x, y0 + y);
        if (qAbs(qRed(s) - qRed(p)) > 1 || qAbs(qGreen(s) - qGreen(p)) > 1 ||
            qAbs(qBlue(s) - qBlue(p)) > 1)
          return false;
        ++compared;
      }
    }
    // A picture with hardly any opaque pixels would match almost anywhere, so more than 20
    // compared pixels are required.
    return compared > 20;
  }
};

QTEST_MAIN(ImageToolBarTest)
#include "image_tool_bar_test.moc"
