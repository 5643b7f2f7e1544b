#pragma once

// A toolbar with full-colour pictures: each button's picture is rendered from our SVG as a
// 32-bit image, and a hot picture (pointer over the button) and a disabled picture are derived
// from it by fixed colour transforms. The three image lists also give the menus their pictures
// (menu_images.h). The background is a vertical gradient from the button face to the button
// highlight colour.

#include <functional>
#include <map>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QToolBar>

class QAction;

// The buttons of one toolbar: picture size and, in order, the commands (0 for a separator) with
// the picture of each (":/icons/....svg").
struct ToolBarResource {
  struct Button {
    int command;
    const char* picture;
  };
  int imageWidth;
  int imageHeight;
  std::vector<Button> buttons;
};

// The colour transforms, on un-premultiplied ARGB pixels; alpha is kept.
// Grey: L = 0.299 R + 0.587 G + 0.114 B, each channel 255 * sqrt(L / 255), truncated.
QRgb DisabledPixel(QRgb pixel);
// Each channel c becomes 255 * (c / 255)^1.4, truncated.
QRgb HotPixel(QRgb pixel);
// The transforms over a whole picture (converted to un-premultiplied ARGB32 first).
QImage DisabledImage(const QImage& image);
QImage HotImage(const QImage& image);

// Paints `area` as bands running from `face` at the top to `highlight` at the bottom, one band
// per step of the largest channel difference. False, with nothing painted, when the two colours
// are the same.
bool PaintGradientBackground(QPainter& painter, const QRect& area, const QColor& face,
                             const QColor& highlight);

class CImageToolBar : public QToolBar {
  Q_OBJECT
 public:
  enum ImageKind { kNormal = 0, kHot = 1, kDisabled = 2 };

  explicit CImageToolBar(const QString& title, QWidget* parent = nullptr);

  // Renders the pictures and their hot and disabled forms, and adds a button for each command
  // that `actionOf` knows (the action's icon becomes the three pictures). A command without an
  // action still has its pictures, for the menus. False when a picture cannot be rendered.
  bool LoadImageToolBar(const ToolBarResource& resource,
                        const std::function<QAction*(int)>& actionOf);

  // The image list of a kind (kNormal, kHot, kDisabled), null for any other kind.
  const std::vector<QImage>* GetImageList(int kind) const;
  // The picture number of the button with this command, or -1.
  int ImageIndex(int command) const;
  // The three pictures of a command as one icon: Normal, Active (hot) and Disabled modes.
  QIcon ButtonIcon(int command) const;
  // Picture width + 8 by picture height + 7.
  QSize ButtonSize() const { return m_buttonSize; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void actionEvent(QActionEvent* event) override;

 private:
  void SizeButton(QAction* action);

  std::vector<QImage> m_lists[3];
  std::map<int, int> m_imageOf;  // command -> picture number
  QSize m_imageSize{-1, -1};
  QSize m_buttonSize;
};
