// Advertising service as the game uses it: nothing returns a value the game
// reads except the two questions, and the game never waits for a call to
// finish. A phone build puts an ad network behind this interface; the
// desktop build has none and shows nothing.
//
// The game hands the player's consent over whenever it changes and once at
// start, before Initialize, so a network never starts without it.
#pragma once

#include <string>
#include <vector>

#include "platform/consent.h"

namespace plat {

class Advertising {
 public:
  virtual ~Advertising() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize() = 0;
  virtual void SetConsent(const Consent& consent) = 0;
  virtual void ShowBannerBottom() = 0;
  virtual void HideBanner() = 0;
  virtual void ShowInterstitial() = 0;
  // Whether ShowRewardedVideo would show a video now; offers of a reward
  // are made only then.
  virtual bool CanShowRewardedVideo() const = 0;
  virtual void ShowRewardedVideo() = 0;
};

// Keeps every call in order, by name ("Initialize", "ShowBannerBottom",
// "HideBanner", "ShowInterstitial", "ShowRewardedVideo", and
// "SetConsent ads=1 notifications=0 analytics=0" with the choices). The
// desktop build's service, since it has no network to talk to: it can show
// no rewarded video. Tests may say that it can, whatever the runtime's
// state, so that the game's own checks are what they test.
class RecordingAdvertising final : public Advertising {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Initialize() override;
  void SetConsent(const Consent& consent) override;
  void ShowBannerBottom() override;
  void HideBanner() override;
  void ShowInterstitial() override;
  bool CanShowRewardedVideo() const override { return rewardedVideo_; }
  void ShowRewardedVideo() override;

  void SetRewardedVideoAvailable(bool available) { rewardedVideo_ = available; }
  const std::vector<std::string>& Calls() const { return calls_; }
  bool BannerShown() const { return banner_; }
  const Consent& consent() const { return consent_; }

 private:
  bool initialized_ = false;
  bool banner_ = false;
  bool rewardedVideo_ = false;
  Consent consent_;
  std::vector<std::string> calls_;
};

}  // namespace plat
