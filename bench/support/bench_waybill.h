#pragma once
// A format-4 waybill of 20 positions x 25 boxes x 20 marks = 10,000 marks,
// each a 150-character mark whose tail is its running number.
#include <QByteArray>

namespace benchwaybill {
constexpr int kPositions = 20;
constexpr int kBoxesPerPosition = 25;
constexpr int kMarksPerBox = 20;

QByteArray Mark(int n);
QByteArray MakeWaybill();
}  // namespace benchwaybill
