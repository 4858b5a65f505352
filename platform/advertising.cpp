/*
 * Writes each request to the ad service down as text in calls_, in call order, and keeps the
 * latest consent and banner state for the getters; nothing is shown.
 */
#include "platform/advertising.h"

namespace plat {

void RecordingAdvertising::Initialize() {
  initialized_ = true;
  calls_.emplace_back("Initialize");
}

void RecordingAdvertising::SetConsent(const Consent& consent) {
  consent_ = consent;
  auto bit = [](bool on) { return on ? "1" : "0"; };
  // Consent to ads alone is kept as "SetConsent ads=1 notifications=0 analytics=0".
  calls_.push_back(std::string("SetConsent ads=") + bit(consent.ads) + " notifications=" + bit(consent.notifications) +
                   " analytics=" + bit(consent.analytics));
}

void RecordingAdvertising::ShowBannerBottom() {
  banner_ = true;
  calls_.emplace_back("ShowBannerBottom");
}

void RecordingAdvertising::HideBanner() {
  banner_ = false;
  calls_.emplace_back("HideBanner");
}

void RecordingAdvertising::ShowInterstitial() { calls_.emplace_back("ShowInterstitial"); }

void RecordingAdvertising::ShowRewardedVideo() { calls_.emplace_back("ShowRewardedVideo"); }

}  // namespace plat
