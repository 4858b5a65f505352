#include "platform/advertising.h"

namespace plat {

void RecordingAdvertising::Initialize() {
  initialized_ = true;
  calls_.emplace_back("Initialize");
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
