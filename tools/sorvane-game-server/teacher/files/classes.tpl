{{%AUTOESCAPE context="HTML"}}<h1>내 학급</h1>
{{#NO_CLASS}}<p>아직 학급이 없습니다. 아래에서 첫 학급을 만들어 주세요.</p>{{/NO_CLASS}}
<ul class="classes">
{{#CLASS}}<li><a href="/teacher/classes/{{CLASS_ID}}">{{CLASS_NAME}}</a> <span class="muted">학생 {{PUPIL_COUNT}}명</span></li>{{/CLASS}}
</ul>
<h2>새 학급</h2>
{{#HAS_ERROR}}<p class="error" role="alert">{{ERROR}}</p>{{/HAS_ERROR}}
<form method="post" action="/teacher/classes" class="card-form">
<input type="hidden" name="csrf" value="{{ADD_TOKEN}}">
<label>학급 이름 <input name="name" maxlength="60" placeholder="예: 4학년 2반" required></label>
<label>학년도 <input name="school_year" type="number" min="2000" max="2100" required></label>
<button type="submit">학급 만들기</button>
</form>
