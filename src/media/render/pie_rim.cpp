/*
 * Derives a pie's rim: the end angle reduced modulo one turn, and one rim vertex per started
 * degree of span, capped at one turn.
 */
#include "media/render/pie_rim.hpp"

#include <algorithm>
#include <cmath>

PieRim pieRim(float startAngle, float endAngle) {
    if (!(startAngle < endAngle) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return {};
    const double turn = 2.0 * M_PI;
    const double span = std::min(double(endAngle) - double(startAngle), turn);
    return {std::fmod(double(endAngle), turn), int(std::ceil(span / PieRim::step))};
}
