#pragma once
// The notices about the marking of goods: TFormMarkirovka_info at the cash
// workplace's start and TFormMarkirovka_info_main at the main window's, each
// shown until its first button switches it off.
#include <QDialog>

#include "core/settings.h"

class QLabel;
class QPushButton;

inline constexpr TSettingKey kSettingRmkShowMarkirovkaInfo{"RMK", "", "SHOW_MARKIROVKA_INFO"};
inline constexpr TSettingKey kSettingShowMarkirovkaInfo{"SYSTEM", "", "SHOW_MARKIROVKA_INFO"};

// The two notices differ in their texts, the setting their first button
// clears and whether "Подробнее" closes them.
class TMarkirovkaNotice : public QDialog {
  Q_OBJECT
 public:
  QLabel *Label1, *Label2, *Label6;
  QPushButton *Button1, *Button2;

  void Button1Click();
  void Button2Click();
  void Label6Click();

 protected:
  TMarkirovkaNotice(QWidget* parent, const char* name, const QString& text1, const QString& text2,
                    const QString& button1, const TSettingKey& setting, bool closeOnLink);

 private:
  const TSettingKey& setting_;
  bool closeOnLink_;
};

class TFormMarkirovka_info : public TMarkirovkaNotice {
  Q_OBJECT
 public:
  explicit TFormMarkirovka_info(QWidget* parent = nullptr);
};

class TFormMarkirovka_info_main : public TMarkirovkaNotice {
  Q_OBJECT
 public:
  explicit TFormMarkirovka_info_main(QWidget* parent = nullptr);
};
