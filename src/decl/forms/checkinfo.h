#pragma once
// TFormCheckInfo: "Проверка декларации", the panel that recommends the
// online declaration check and opens its site.
#include <QDialog>

class QLabel;

class TFormCheckInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCheckInfo(QWidget* parent = nullptr);

  QLabel* Label5;  // the site's address
  QLabel* Label6;  // "Все функции интернет-сервиса абсолютно бесплатны"

  // Either link: the site in the browser, and the panel closes.
  void Label5Click();
  // What the site's address is now (the reader's setting).
  static QString SiteAddress();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
