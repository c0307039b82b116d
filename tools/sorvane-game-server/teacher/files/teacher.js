// The little the teacher's page does in the browser: a chosen CSV file fills the list box (the
// form then posts it as text), and the print button prints.
"use strict";
document.addEventListener("DOMContentLoaded", () => {
  for (const input of document.querySelectorAll("input[type=file][data-fills]")) {
    input.addEventListener("change", () => {
      const file = input.files && input.files[0];
      const target = document.getElementById(input.dataset.fills);
      if (!file || !target) return;
      const reader = new FileReader();
      reader.onload = () => { target.value = String(reader.result); };
      reader.onerror = () => { alert("파일을 읽지 못했습니다. UTF-8 CSV 파일인지 확인해 주세요."); };
      reader.readAsText(file, "utf-8");
    });
  }
  for (const button of document.querySelectorAll("[data-print]"))
    button.addEventListener("click", () => window.print());
});
