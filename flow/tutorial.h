// What the game tells a new player, once each: a goal card during the
// opening, a card for each board element met for the first time (it holds
// the start of play until tapped away), and a caption beside the first bomb
// and the first magic jewel made. Each is marked in the settings store when
// it is shown, so a player who has seen them all plays as if they did not
// exist.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/entity.h"
#include "engine/instance.h"
#include "engine/math.h"
#include "engine/stored_key.h"
#include "engine/task.h"
#include "engine/ui.h"

class CellObj;

namespace plat {
class SettingsStore;
}

class Tutorial : public eng::BehaviourOf<Tutorial> {
 public:
  // Optional: a play scene makes one only while its player has something
  // left to be told, so a player who has seen everything plays the scene
  // as it was before there were cards.
  static constexpr eng::SceneInstance<Tutorial> tutorial{"Tutorial.tutorial"};

  // The goal card's life within the opening (game seconds from the scene's
  // start): in with the panel's pop, out by a fade that ends before play.
  static constexpr float kPopSeconds = 0.26f;
  static constexpr float kGoalFadeFrom = 1.15f;
  static constexpr float kGoalGoneAt = 1.45f;
  static constexpr float kCaptionSeconds = 2.0f;

  // What a first-time card explains, in the order they are shown.
  enum Element { kLayers, kIce, kLock, kStar, kElementCount };
  struct ElementText {
    const eng::StoredKey* key;
    const char* picture;
    const char* overlay;  // drawn over the picture; empty for none
    const char* title;
    const char* lines[2];
  };
  static const ElementText& TextOf(Element element);
  static const eng::StoredKey& CaptionKey(int power);
  static std::string CaptionText(int power);
  // The goal card's two lines.
  static std::array<std::string, 2> GoalText(int cellsToClear);
  static std::array<std::string, 2> ClassicGoalText(int target);
  // Every mark of this class, for a store that should play as a player who
  // has seen them all.
  static void MarkEverythingSeen(plat::SettingsStore& store);
  static bool AnythingUnseen(const plat::SettingsStore& store);

  // The goal card.
  eng::EntityRef GoalCard;  // the panel; its button dismisses it
  eng::Ref<eng::UIImage> GoalIcon;
  std::array<eng::Ref<eng::UIText>, 2> GoalLines;
  eng::Ref<eng::UIText> GoalTime;
  eng::EntityRef GoalClock;
  eng::Picture CellIcon;
  eng::Picture StarIcon;
  // The first-time card.
  eng::EntityRef ElementCard;
  eng::Ref<eng::UIImage> ElementPicture;
  eng::Ref<eng::UIImage> ElementOverlay;
  eng::Ref<eng::UIText> ElementTitle;
  std::array<eng::Ref<eng::UIText>, 2> ElementLines;
  // The caption beside a new power jewel.
  eng::EntityRef Caption;
  eng::Ref<eng::UIText> CaptionLine;

  void Awake() override;
  void Update() override;
  std::string_view TypeName() const override { return "Tutorial"; }
  void Describe(eng::FieldVisitor& out) const override;

  // The elements of the built board the player has not met, in showing order.
  std::vector<Element> UnmetElements() const;
  // Shows the card of one element until it is tapped away; the start of
  // play shows each unmet one in turn and waits while one is showing.
  void ShowElement(Element element);
  // A tap on a card.
  void DismissGoal();
  void DismissElement();
  // A power jewel was made on the board: its caption, the first time.
  void PowerMade(int power, eng::EntityRef jewel);

  bool goalShowing() const;
  bool elementShowing() const;
  bool captionShowing() const;

 private:
  void UpdateGoal(float dt);
  void UpdateElement(float dt);
  static bool Holds(const CellObj& c, Element element);
  void PlaceElementCard(Element element);
  void UpdateCaption(float dt);
  void PlaceCaption();
  void SetGoalAlpha(float alpha);
  void Mark(const eng::StoredKey& key);
  bool Seen(const eng::StoredKey& key) const;

  // -1 until the board is built and the card is judged; then its age in
  // game seconds, or -2 once it has left (or was never due).
  float goalAge_ = -1;
  float goalAlpha_ = -1;
  float elementAge_ = -1;  // -1: none showing
  float captionAge_ = -1;  // -1: none showing
  eng::EntityRef captionJewel_;
  eng::Vec2 captionAt_{-1, -1};
};
