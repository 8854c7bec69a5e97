#pragma once

#include <QWidget>

//! A row of dots telling which page of how many is on screen; it only shows, it takes no taps.
class QEVPageControl : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDotSize = 7;
    static constexpr qreal kDotSpacing = 9;

    explicit QEVPageControl(QWidget* parent = nullptr);

    int numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int count);
    //! Kept within the pages there are.
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    //! Hidden while there is one page or none.
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);

    //! Where dot `index` of `count` sits in a control of `width` × `height`.
    static QRectF dotRect(int index, int count, qreal width, qreal height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateVisibility();
    int m_numberOfPages = 0;
    int m_currentPage = 0;
    bool m_hidesForSinglePage = false;
};
