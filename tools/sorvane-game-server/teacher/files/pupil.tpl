{{%AUTOESCAPE context="HTML"}}<p class="crumbs"><a href="/teacher/classes">내 학급</a> &gt; <a href="/teacher/classes/{{CLASS_ID}}">{{CLASS_NAME}}</a> &gt; {{LOGIN_ID}}</p>
<h1>{{LOGIN_ID}}</h1>
<ul class="totals">
<li>학년 <strong>{{GRADE}}</strong></li>
<li>상태 <strong class="{{STATE_CLASS}}">{{STATE}}</strong></li>
<li>마지막 놀이 <strong>{{LAST_PLAYED}}</strong></li>
<li>이번 주 <strong>{{WEEK}}</strong></li>
<li>전체 <strong>{{ALL}}</strong></li>
<li>깬 단계 <strong>{{CLEARED}}</strong></li>
</ul>
<h2>깬 단계</h2>
<div class="scroll">
<table class="grid">
<thead><tr><th>학년</th>{{#STAGE_HEAD}}<th>{{MAIN}}단계</th>{{/STAGE_HEAD}}</tr></thead>
<tbody>
{{#GRADE_ROW}}<tr><th>{{GRADE}}학년</th>{{#CELL}}<td><span class="count">{{COUNT}}/5</span>{{#SUB}}<span class="sub {{STATE}}" title="{{LABEL}}"></span>{{/SUB}}</td>{{/CELL}}</tr>
{{/GRADE_ROW}}
</tbody>
</table>
</div>
<h2>계정 관리</h2>
<div class="actions">
<form method="post" action="/teacher/classes/{{CLASS_ID}}/pupils/{{USER_NO}}/password">
<input type="hidden" name="csrf" value="{{PASSWORD_TOKEN}}">
<button type="submit">비밀번호 새로 만들기</button>
</form>
<form method="post" action="/teacher/classes/{{CLASS_ID}}/pupils/{{USER_NO}}/lock">
<input type="hidden" name="csrf" value="{{LOCK_TOKEN}}">
<input type="hidden" name="locked" value="{{LOCK_TO}}">
<button type="submit">{{LOCK_LABEL}}</button>
</form>
{{#CAN_MOVE}}<form method="post" action="/teacher/classes/{{CLASS_ID}}/pupils/{{USER_NO}}/move">
<input type="hidden" name="csrf" value="{{MOVE_TOKEN}}">
<label>다른 학급으로 <select name="to_class">{{#OTHER_CLASS}}<option value="{{OTHER_ID}}">{{OTHER_NAME}}</option>{{/OTHER_CLASS}}</select></label>
<button type="submit">옮기기</button>
</form>{{/CAN_MOVE}}
<form method="post" action="/teacher/classes/{{CLASS_ID}}/pupils/{{USER_NO}}/remove">
<input type="hidden" name="csrf" value="{{REMOVE_TOKEN}}">
<button type="submit" class="danger">학생 지우기</button>
</form>
</div>
