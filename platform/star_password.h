#pragma once

class QLineEdit;

namespace korvelin {

// Makes the field a password field that masks with "*", whatever the
// style would draw (Fusion draws a bullet).
void maskPasswordWithStars(QLineEdit *edit);

} // namespace korvelin
