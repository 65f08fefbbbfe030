#pragma once

#include <cmath>

namespace engine::geom {

// A 2D affine matrix mapping (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct Matrix {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    Matrix() = default;
    Matrix(double pa, double pb, double pc, double pd, double ptx, double pty)
        : a(pa), b(pb), c(pc), d(pd), tx(ptx), ty(pty) {}

    void identity() { setTo(1.0, 0.0, 0.0, 1.0, 0.0, 0.0); }
    void setTo(double pa, double pb, double pc, double pd, double ptx, double pty) {
        a = pa;
        b = pb;
        c = pc;
        d = pd;
        tx = ptx;
        ty = pty;
    }
    void copyFrom(const Matrix& m) { *this = m; }
    Matrix clone() const { return *this; }

    // This transformation followed by m.
    void concat(const Matrix& m) {
        setTo(a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d,
              tx * m.a + ty * m.c + m.tx, tx * m.b + ty * m.d + m.ty);
    }
    void scale(double sx, double sy) {
        a *= sx;
        c *= sx;
        tx *= sx;
        b *= sy;
        d *= sy;
        ty *= sy;
    }
    // This transformation followed by a rotation by q radians.
    void rotate(double q) {
        const double cosQ = std::cos(q), sinQ = std::sin(q);
        setTo(a * cosQ - b * sinQ, a * sinQ + b * cosQ, c * cosQ - d * sinQ, c * sinQ + d * cosQ,
              tx * cosQ - ty * sinQ, tx * sinQ + ty * cosQ);
    }
    void translate(double dx, double dy) {
        tx += dx;
        ty += dy;
    }
    // The inverse; the identity when the matrix is singular.
    void invert();

    friend bool operator==(const Matrix&, const Matrix&) = default;
};

inline void Matrix::invert() {
    if (b == 0.0 && c == 0.0) {
        a = 1.0 / a;
        d = 1.0 / d;
        tx = -a * tx;
        ty = -d * ty;
        return;
    }
    const double det = a * d - b * c;
    if (det == 0.0) {
        identity();
        return;
    }
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    setTo(ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty));
}

}  // namespace engine::geom
