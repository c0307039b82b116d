// The game's screens as the browser tests see them.
// Where the test touches (reference pixels, the centres of the buttons in assets/Prefabs) and how
// it knows a screen is up (a reference pixel, its colour, a tolerance); as in the window test.
export const at = {
  guest: [1210, 860], idField: [1000, 465], passwordField: [1000, 610], login: [710, 858],
  gameStart: [960, 740], grade3: [465, 630], mainStages: [960, 480], stage1: [510, 410],
  subStage1: [320, 620], start: [960, 761], gameFinish: [210, 100],
  gradeClose: [1672, 254], // Popup_GradeSelect/Panel/Close
  // Answer1 of a pick-one quiz and Answer_O of a true-or-false one lie under this point.
  answer: [688, 554],
};
export const look = {
  login: [1210, 890, [79, 142, 238], 40], lobby: [800, 770, [255, 170, 57], 35],
  grade: [465, 700, [255, 169, 55], 35], menu: [1350, 450, [255, 181, 73], 35],
  mainStage: [330, 450, [255, 172, 60], 35], subStage: [200, 560, [255, 180, 72], 35],
  matchStart: [960, 800, [87, 189, 56], 35],
  // The quiz board's wooden frame (Sprites/Quiz/Board) over the top of the match.
  quiz: [500, 262, [226, 174, 116], 45],
};
export const lobbyTitle = [460, 240, 1000, 110];
// The first main stage's 6 x 6 board, fitted to the play area: 153.6 px a cell, centred one world
// unit (40 px) below the middle of the screen.
export const board = [502, 122, 915, 915];
export const cell = (c, r) => [Math.round(960 + 153.6 * (c - 2.5)), Math.round(580 + 153.6 * (r - 2.5))];
export const taps = [[0, 0], [2, 1], [4, 2], [1, 3], [3, 4], [5, 5], [5, 0], [2, 2], [0, 5], [4, 4], [1, 1], [3, 3],
              [0, 2], [2, 4], [4, 0], [1, 5], [3, 1], [5, 3], [0, 4], [2, 0], [4, 5], [1, 2], [3, 0], [5, 1]];

// The sound panel (Shell/SoundPanel) over the lobby, opened by the lobby's "소리" button
// (Lobby/SvScene_Lobby: Canvas/PostLobby/SoundButton); its music switch says "음악 켜짐" or
// "음악 꺼짐" in the label of Overlay/Panel/Music.
Object.assign(at, { sound: [190, 980], soundMusic: [960, 370], soundClose: [960, 840] });
Object.assign(look, { soundPanel: [660, 400, [79, 142, 238], 40] });
export const musicLabel = [620, 305, 680, 130];
// The question before the game ends (KWindow_MessageBox: Panel/Buttons/Yes "예", green).
Object.assign(at, { quitYes: [745, 735] });
Object.assign(look, { quitQuestion: [745, 770, [92, 194, 60], 35] });
