#pragma once

#include <string>

namespace kel::utils {

// Five extra easing curves for tweens, by progress t from 0 to 1.
class CustomTransitions {
public:
    CustomTransitions();  // static members only: always throws AbstractClassError

    static inline const std::string EASE_OUT_JIGGLE = "easeOutJiggle";
    static inline const std::string EASE_IN_JIGGLE = "easeInJiggle";
    static inline const std::string EASE_OUT_CUBIC = "easeOutCubic";
    static inline const std::string EASE_IN_CUBIC = "easeInCubic";
    static inline const std::string EASE_OUT_FASTER = "easeOuFaster";

    // Adds the five curves to the tweens' named transitions, once.
    static void registerTransitions();

    // Overshoots to about 1.019 before settling.
    static double easeOutJiggle(double t);
    // Dips to about -0.044 first.
    static double easeInJiggle(double t);
    // Seventh powers, steeper than a cube.
    static double easeOutCubic(double t);
    static double easeInCubic(double t);
    static double easeOutFaster(double t);

private:
    static inline bool sRegistered = false;
};

}  // namespace kel::utils
