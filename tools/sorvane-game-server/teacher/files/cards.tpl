{{%AUTOESCAPE context="HTML"}}<div class="screen-only">
<p class="crumbs"><a href="/teacher/classes">내 학급</a> &gt; <a href="/teacher/classes/{{CLASS_ID}}">{{CLASS_NAME}}</a></p>
<h1>로그인 카드 ({{CARD_COUNT}}장)</h1>
<p class="notice" role="status">비밀번호는 지금 한 번만 보입니다. 카드를 인쇄하거나 적어 두세요. 다시 보려면 비밀번호를 새로 만들어야 합니다.</p>
<p><button type="button" data-print>카드 인쇄</button> <a class="button" href="/teacher/classes/{{CLASS_ID}}">학급으로 돌아가기</a></p>
</div>
<div class="cards">
{{#CARD}}<section class="login-card">
<div class="code">{{QR_SVG:none}}</div>
<dl>
<dt>학급</dt><dd>{{CLASS_NAME}}</dd>
<dt>아이디</dt><dd class="card-id">{{LOGIN_ID}}</dd>
<dt>비밀번호</dt><dd class="card-password">{{PASSWORD}}</dd>
<dt>학년</dt><dd>{{GRADE}}</dd>
</dl>
<p class="address">{{GAME_ADDRESS}}</p>
</section>
{{/CARD}}
</div>
