#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace kvam {

// The bar under the grid in which the clerk types an identity number or a
// name to move to ("定位"). Enter looks for the next match, Esc closes it.
class LocateBar : public QWidget {
    Q_OBJECT
public:
    explicit LocateBar(QWidget *parent = nullptr);

    // Shows the bar with its text chosen, ready for typing.
    void open();
    void setNotFound(bool notFound);
    QString text() const;

Q_SIGNALS:
    void find(const QString &text);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edtLocate;
    QLabel *m_lblNotFound;
};

} // namespace kvam
