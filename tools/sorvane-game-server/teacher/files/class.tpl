{{%AUTOESCAPE context="HTML"}}<p class="crumbs"><a href="/teacher/classes">내 학급</a> &gt; {{CLASS_NAME}}</p>
<h1>{{CLASS_NAME}}</h1>
{{#HAS_NOTICE}}<p class="notice" role="status">{{NOTICE}}</p>{{/HAS_NOTICE}}
<ul class="totals">
<li>학생 <strong>{{TOTAL_PUPILS}}</strong>명</li>
<li>이번 주 놀이 시간 합계 <strong>{{TOTAL_WEEK}}</strong></li>
<li>전체 놀이 시간 합계 <strong>{{TOTAL_ALL}}</strong></li>
<li>깬 단계 합계 <strong>{{TOTAL_CLEARED}}</strong></li>
</ul>
<p><a class="button" href="/teacher/classes/{{CLASS_ID}}/roster.csv">명단과 진행 상황 내려받기 (CSV)</a></p>
<div class="scroll">
<table class="roster">
<thead><tr><th>아이디</th><th>학년</th><th>상태</th><th>마지막 놀이</th><th>이번 주</th><th>전체</th><th>깬 단계</th><th>마지막으로 깬 단계</th></tr></thead>
<tbody>
{{#PUPIL}}<tr data-login-id="{{LOGIN_ID}}"><td><a href="/teacher/classes/{{CLASS_ID}}/pupils/{{USER_NO}}">{{LOGIN_ID}}</a></td><td>{{GRADE}}</td><td class="{{STATE_CLASS}}">{{STATE}}</td><td>{{LAST_PLAYED}}</td><td>{{WEEK}}</td><td>{{ALL}}</td><td>{{CLEARED}}</td><td class="last-cleared">{{LAST_CLEARED}}</td></tr>
{{/PUPIL}}
{{#NO_PUPIL}}<tr><td colspan="8">아직 학생이 없습니다.</td></tr>{{/NO_PUPIL}}
</tbody>
</table>
</div>
<h2 id="add">학생 여러 명 추가</h2>
<p>한 줄에 한 명씩 <code>아이디, 학년, 비밀번호</code>를 적거나 CSV 파일을 고르세요. 비밀번호를 비워 두면 쉬운 비밀번호를 만들어 드립니다. 잘못된 줄이 하나라도 있으면 아무도 추가하지 않습니다.</p>
{{#HAS_ERRORS}}<div class="error" role="alert"><p>고칠 줄이 있어 아무도 추가하지 않았습니다.</p><ul class="row-errors">{{#ROW_ERROR}}<li>{{TEXT}}</li>{{/ROW_ERROR}}</ul></div>{{/HAS_ERRORS}}
<form method="post" action="/teacher/classes/{{CLASS_ID}}/pupils" class="card-form wide" id="add-pupils">
<input type="hidden" name="csrf" value="{{ADD_TOKEN}}">
<label>CSV 파일 <input type="file" accept=".csv,.txt,text/csv,text/plain" data-fills="rows"></label>
<label>명단 <textarea name="rows" id="rows" rows="10" placeholder="kim01, 4&#10;lee02, 4, haru25">{{ADD_TEXT:pre_escape}}</textarea></label>
<button type="submit">학생 추가</button>
</form>
